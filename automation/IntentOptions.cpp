/*
 * Translates the zone and power choices between enum values, raw strings, and the words a person
 * sees or types. The FromRaw functions compare with rawValue alone, while the FromText functions
 * share one template that also consults display(). Both kinds loop over the kAll arrays, so a new
 * enumerator is recognised only once it is listed there, and the two-way conditionals here would
 * treat it as the second choice until they are extended.
 */
#include "automation/IntentOptions.h"

namespace tw {
namespace {

// Serves both enums through the overloads of rawValue and display. Options are tried in array
// order and the first hit wins, so a word shared by two options would go to the earlier one. For "
// room ", the trimmed text misses all of the main zone's words, then equals zone 2's title "Room".
// Empty text gives nullopt.
template <typename Option, size_t N>
std::optional<Option> fromText(const QString &text, const Option (&all)[N])
{
    const QString wanted = text.trimmed();
    for (Option option : all) {
        const OptionDisplay &shown = display(option);
        if (wanted.compare(rawValue(option), Qt::CaseInsensitive) == 0
            || wanted.compare(shown.title, Qt::CaseInsensitive) == 0)
            return option;
        for (const QString &synonym : shown.synonyms) {
            if (wanted.compare(synonym, Qt::CaseInsensitive) == 0)
                return option;
        }
    }
    return std::nullopt;
}

} // namespace

QString zoneOptionTypeName()
{
    return QStringLiteral("Zone");
}

QString powerOptionTypeName()
{
    return QStringLiteral("Power");
}

QString rawValue(ZoneOption zone)
{
    return zone == ZoneOption::main ? QStringLiteral("main") : QStringLiteral("zone2");
}

QString rawValue(PowerOption power)
{
    return power == PowerOption::on ? QStringLiteral("on") : QStringLiteral("standby");
}

const OptionDisplay &display(ZoneOption zone)
{
    // The subtitle is not compared when text is read, so it is repeated among the synonyms to be
    // accepted as input.
    static const OptionDisplay mainZone{QStringLiteral("Den"), QStringLiteral("Main zone"),
                                        {QStringLiteral("Main"), QStringLiteral("Main zone")}};
    static const OptionDisplay zone2{QStringLiteral("Room"), QStringLiteral("Zone 2"),
                                     {QStringLiteral("Zone 2")}};
    return zone == ZoneOption::main ? mainZone : zone2;
}

const OptionDisplay &display(PowerOption power)
{
    static const OptionDisplay on{QStringLiteral("On"), {}, {}};
    // Title and raw value differ here: "off" is understood by powerOptionFromText but not by
    // powerOptionFromRaw, which wants "standby".
    static const OptionDisplay standby{QStringLiteral("Off"), {}, {QStringLiteral("Standby")}};
    return power == PowerOption::on ? on : standby;
}

std::optional<ZoneOption> zoneOptionFromRaw(const QString &raw)
{
    for (ZoneOption zone : kAllZoneOptions) {
        if (raw == rawValue(zone))
            return zone;
    }
    return std::nullopt;
}

std::optional<PowerOption> powerOptionFromRaw(const QString &raw)
{
    for (PowerOption power : kAllPowerOptions) {
        if (raw == rawValue(power))
            return power;
    }
    return std::nullopt;
}

std::optional<ZoneOption> zoneOptionFromText(const QString &text)
{
    return fromText(text, kAllZoneOptions);
}

std::optional<PowerOption> powerOptionFromText(const QString &text)
{
    return fromText(text, kAllPowerOptions);
}

} // namespace tw
