#pragma once
// The intents' two fixed choice lists: ZoneOption (Den / Room) and PowerOption (On / Off),
// with their titles, subtitles and synonyms.

#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

struct OptionDisplay {
    QString title;
    QString subtitle; // empty: none
    QStringList synonyms;
};

enum class ZoneOption { main, zone2 };
enum class PowerOption { on, standby };

inline constexpr ZoneOption kAllZoneOptions[] = {ZoneOption::main, ZoneOption::zone2};
inline constexpr PowerOption kAllPowerOptions[] = {PowerOption::on, PowerOption::standby};

QString zoneOptionTypeName();  // "Zone"
QString powerOptionTypeName(); // "Power"

QString rawValue(ZoneOption zone);
QString rawValue(PowerOption power);
const OptionDisplay &display(ZoneOption zone);
const OptionDisplay &display(PowerOption power);

// Exactly the raw values ("main", "zone2"; "on", "standby"), case-sensitive.
std::optional<ZoneOption> zoneOptionFromRaw(const QString &raw);
std::optional<PowerOption> powerOptionFromRaw(const QString &raw);

// What a person may type on the command line: the raw value, the title or a synonym,
// ignoring case and surrounding white space ("Den", "main zone", "zone2", "Off", "standby").
std::optional<ZoneOption> zoneOptionFromText(const QString &text);
std::optional<PowerOption> powerOptionFromText(const QString &text);

} // namespace tw
