/*
 * Turns a signal reply into the strip's texts and lamps. Each text starts as the dash and changes
 * only for an active strip with signal info.
 */
#include "receiver/SignalStripValues.h"

namespace tw {

QString rawValue(FormatLight light)
{
    switch (light) {
    case FormatLight::dolby: return QStringLiteral("DOLBY");
    case FormatLight::atmos: return QStringLiteral("ATMOS");
    case FormatLight::dts: return QStringLiteral("DTS");
    case FormatLight::dtsX: return QStringLiteral("DTS:X");
    case FormatLight::pcm: return QStringLiteral("PCM");
    }
    return {};
}

QSet<FormatLight> formatLights(const std::optional<QString> &format)
{
    QSet<FormatLight> lights;
    if (!format || isSignalPlaceholder(*format))
        return lights;
    const QString upper = format->trimmed().toUpper();
    // Containment lets one format match several lamps: "DTS:X" contains both "DTS" and "DTS:X".
    for (FormatLight light : kAllFormatLights)
        if (upper.contains(rawValue(light)))
            lights.insert(light);
    return lights;
}

SignalStripValues::SignalStripValues(const std::optional<SignalInfo> &info, bool isActive)
    : active(isActive), format(kNoSignalValue), sampleRate(kNoSignalValue), bitDepth(kNoSignalValue)
{
    // An inactive strip ignores even a good reply, leaving dashes and no lamps.
    if (!isActive || !info)
        return;
    if (info->hasUsableSignal()) {
        format = info->audio->format->trimmed();
        lights = formatLights(info->audio->format);
    }
    // Each text falls back by itself, so a missing depth does not hide a known rate.
    sampleRate = info->sampleRateText().value_or(kNoSignalValue);
    bitDepth = info->bitDepthText().value_or(kNoSignalValue);
}

} // namespace tw
