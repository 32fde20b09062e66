#pragma once
// The receiver's state in four plain lines (zone title, status line, volume, input), as the
// windows show it until the faceplate views take over.
#include "receiver/NameText.h"
#include "receiver/ZoneStatus.h"

#include <QString>

#include <optional>

namespace tw {

inline constexpr auto kNoValue = "\u2014"; // an em dash

struct StoreSummary {
    QString zoneTitle;
    QString statusLine;
    QString volumeText; // "-32.5 dB", or an em dash
    QString inputText;  // the receiver's name for the input, or an em dash
    std::optional<QString> lastError;

    friend bool operator==(const StoreSummary &, const StoreSummary &) = default;
};

// "-32.5 dB" with one decimal, locale-independent ("-0.0 dB" keeps its sign); an em dash for
// no value or a value that is not a finite number.
QString volumeText(std::optional<double> db);

// The receiver's text for the zone's input: its name list, else the status's own text, else
// the raw id; an em dash without status or input.
QString inputText(const std::optional<ZoneStatus> &status, const std::optional<NameText> &names);

} // namespace tw
