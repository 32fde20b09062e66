#pragma once
// Reply of system/getNameText: the receiver's display texts of zones, inputs and programs.

#include "receiver/Zone.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace tw {

struct IDText {
    QString id;
    QString text; // the id when the receiver sends no text

    friend bool operator==(const IDText &, const IDText &) = default;
};

inline size_t qHash(const IDText &value, size_t seed = 0) noexcept
{
    return qHashMulti(seed, value.id, value.text);
}

struct NameText {
    std::optional<qint64> responseCode;
    // Optional for values built by hand; always present after decoding.
    std::optional<QList<IDText>> zoneList;
    std::optional<QList<IDText>> inputList;
    std::optional<QList<IDText>> soundProgramList;

    // The text of the zone's entry in zoneList; absent without a list or an entry.
    std::optional<QString> zoneName(Zone zone) const;
    // The text of the first entry of list with this id (exact); absent otherwise.
    static std::optional<QString> textForID(const QString &id,
                                            const std::optional<QList<IDText>> &list);

    friend bool operator==(const NameText &, const NameText &) = default;
};

} // namespace tw
