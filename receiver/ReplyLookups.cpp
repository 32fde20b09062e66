// Small lookups on decoded replies: play-info content, name texts, features.
#include "receiver/Features.h"
#include "receiver/NameText.h"
#include "receiver/PlayInfo.h"

namespace tw {

bool PlayInfo::hasContent() const
{
    if (track && !track->isEmpty())
        return true;
    return artist && !artist->isEmpty();
}

std::optional<QString> NameText::zoneName(Zone zone) const
{
    return textForID(rawValue(zone), zoneList);
}

std::optional<QString> NameText::textForID(const QString &id,
                                           const std::optional<QList<IDText>> &list)
{
    if (!list)
        return std::nullopt;
    for (const IDText &entry : *list)
        if (entry.id == id)
            return entry.text;
    return std::nullopt;
}

std::optional<RangeStep> ZoneFeatures::rangeStepWithID(const QString &stepID) const
{
    for (const RangeStep &step : rangeStep)
        if (step.id == stepID)
            return step;
    return std::nullopt;
}

std::optional<ZoneFeatures> Features::zoneFeatures(Zone wanted) const
{
    const QString raw = rawValue(wanted);
    for (const ZoneFeatures &entry : zone)
        if (entry.id == raw)
            return entry;
    return std::nullopt;
}

std::optional<InputFeature> Features::inputFeature(const QString &inputID) const
{
    for (const InputFeature &entry : system.inputList)
        if (entry.id == inputID)
            return entry;
    return std::nullopt;
}

QList<Zone> Features::zones() const
{
    QList<Zone> out;
    for (const ZoneFeatures &entry : zone)
        if (const auto parsed = zoneFromRawValue(entry.id))
            out.append(*parsed);
    return out;
}

} // namespace tw
