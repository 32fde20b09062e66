#pragma once
// Display names of a zone's inputs and sound programs: the receiver's own text where it has
// one, a favourite's spelling where a text names a favourite, and a suffix that keeps every
// shown name distinct.

#include "receiver/NameText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw::FriendlyNames {

struct Entry {
    QString id;   // the receiver's id, unchanged
    QString name; // the display name

    friend bool operator==(const Entry &, const Entry &) = default;
};

// A readable form of a receiver id: "hdmi1" -> "HDMI 1", "net_radio" -> "Net Radio".
QString prettify(const QString &id);

// One entry per input id, in the order of the ids.
QList<Entry> inputs(const QStringList &inputIDs, const std::optional<NameText> &nameText);
// One entry per sound-program id, in the order of the ids.
QList<Entry> soundPrograms(const QStringList &programIDs, const std::optional<NameText> &nameText);

// The first label whose NameMatcher key equals the name's; the name itself when none does.
QString favouriteSpelling(const QString &name, const QStringList &labels);

} // namespace tw::FriendlyNames
