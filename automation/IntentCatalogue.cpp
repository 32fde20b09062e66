/*
 * Holds the intents and their shortcut phrases as two constant tables and fills the brace
 * templates they contain. Both tables are function-local statics, built on the first call and
 * handed out by reference, so callers share one copy. Only text ties the data together: a
 * shortcut's intentType repeats a typeName, and a {field} other than {applicationName} repeats a
 * parameter's name, so a rename has to be made in each place.
 */
#include "automation/IntentCatalogue.h"

namespace tw {
namespace {

// Shared by the four intents that take a zone, so their default cannot drift apart. "main" is the
// raw value of ZoneOption::main, not its title "Den".
IntentParameterInfo zoneParameter()
{
    return {QStringLiteral("zone"), QStringLiteral("Zone"), QStringLiteral("main")};
}

} // namespace

const QList<IntentInfo> &intentCatalogue()
{
    // An empty default ({}) means the person must supply the value. The defaults are text: "-40.0"
    // and "true" mirror the default arguments of IntentRunner's setVolume and mute, so change both
    // places together.
    static const QList<IntentInfo> intents{
        {QStringLiteral("SetPowerIntent"), QStringLiteral("Set Power"),
         {{QStringLiteral("power"), QStringLiteral("Power"), {}}, zoneParameter()},
         QStringLiteral("Turn {zone} {power}")},
        {QStringLiteral("SetVolumeIntent"), QStringLiteral("Set Volume"),
         {{QStringLiteral("db"), QStringLiteral("Volume (dB)"), QStringLiteral("-40.0")}, zoneParameter()},
         QStringLiteral("Set {zone} volume to {db} dB")},
        {QStringLiteral("MuteIntent"), QStringLiteral("Mute"),
         {{QStringLiteral("muted"), QStringLiteral("Muted"), QStringLiteral("true")}, zoneParameter()},
         QStringLiteral("Set {zone} muted to {muted}")},
        {QStringLiteral("SwitchInputIntent"), QStringLiteral("Switch Input"),
         {{QStringLiteral("input"), QStringLiteral("Input"), {}}, zoneParameter()},
         QStringLiteral("Switch {zone} to {input}")},
        {QStringLiteral("SetSoundModeIntent"), QStringLiteral("Set Sound Mode"),
         {{QStringLiteral("mode"), QStringLiteral("Sound Mode"), {}}},
         QStringLiteral("Set sound mode to {mode}")},
        {QStringLiteral("RunSceneIntent"), QStringLiteral("Run Scene"),
         {{QStringLiteral("scene"), QStringLiteral("Scene"), {}}},
         QStringLiteral("Run {scene}")},
    };
    return intents;
}

// Exact, case-sensitive search; null for an unknown name. The pointer leads into the static list,
// so the caller must not delete it.
const IntentInfo *intentInfo(const QString &typeName)
{
    for (const IntentInfo &info : intentCatalogue()) {
        if (info.typeName == typeName)
            return &info;
    }
    return nullptr;
}

const QList<AppShortcutInfo> &appShortcuts()
{
    // A phrase may leave parameters out: the volume phrase has no {db} and the mute phrases no
    // {muted}, both of which have defaults in the catalogue.
    static const QList<AppShortcutInfo> shortcuts{
        {QStringLiteral("SwitchInputIntent"),
         {QStringLiteral("Switch Den to {input} in {applicationName}"),
          QStringLiteral("Switch {applicationName} to {input}")},
         QStringLiteral("Switch Input"), QStringLiteral("rectangle.connected.to.line.below")},
        {QStringLiteral("RunSceneIntent"),
         {QStringLiteral("Run {scene} in {applicationName}"),
          QStringLiteral("Start {scene} with {applicationName}")},
         QStringLiteral("Run Scene"), QStringLiteral("play.circle")},
        {QStringLiteral("SetPowerIntent"), {QStringLiteral("Turn {applicationName} {power}")},
         QStringLiteral("Set Power"), QStringLiteral("power")},
        {QStringLiteral("MuteIntent"),
         {QStringLiteral("Mute {applicationName}"), QStringLiteral("Mute the Den in {applicationName}")},
         QStringLiteral("Mute"), QStringLiteral("speaker.slash")},
        {QStringLiteral("SetSoundModeIntent"),
         {QStringLiteral("Set {applicationName} sound mode to {mode}")},
         QStringLiteral("Set Sound Mode"), QStringLiteral("waveform")},
        {QStringLiteral("SetVolumeIntent"), {QStringLiteral("Set volume in {applicationName}")},
         QStringLiteral("Set Volume"), QStringLiteral("speaker.wave.2")},
    };
    return shortcuts;
}

QString fillTemplate(QString text, const QList<std::pair<QString, QString>> &values)
{
    // Pairs are applied one after another to the function's own copy. With zone = Den and power =
    // on, "Turn {zone} {power}" becomes "Turn Den {power}", then "Turn Den on". Because of this
    // order, a value that contains a later pair's field gets that field filled too.
    for (const auto &[name, value] : values)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

} // namespace tw
