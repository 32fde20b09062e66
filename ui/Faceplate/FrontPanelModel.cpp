/*
 * Reduces the store to a comparable value holding the texts and lamps of the front display, and
 * computes the track line's scroll from time alone. frontPanelState settles the mode first, then
 * fills the remaining fields in every mode, so the view decides by mode what to show. Missing data
 * becomes an unlit lamp, a raw id, an empty text or a fixed word. MarqueeMotion keeps no state:
 * the same overflow and elapsed time give the same shift.
 */
#include "ui/Faceplate/FrontPanelModel.h"

#include "receiver/FormatLight.h"
#include "receiver/SignalStripValues.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/DecibelText.h"

#include <cmath>

namespace tw {
namespace {
// The member pointer picks the list, so inputs and sound programs share one lookup. Without names
// or a match the result is empty and callers fall back to the raw id.
std::optional<QString> lookup(const QString &id, const std::optional<NameText> &names,
                              std::optional<QList<IDText>> NameText::*list)
{
    return names ? NameText::textForID(id, (*names).*list) : std::nullopt;
}

// "---" and "0" count as no format, just like an empty text.
bool usable(const QString &text)
{
    return !text.isEmpty() && text != QLatin1String("---") && text != QLatin1String("0");
}

// A non-zero error discards the format even if one is present; a missing error field does not.
std::optional<QString> formatText(const std::optional<SignalInfo> &info)
{
    if (!info || !info->audio || (info->audio->error && *info->audio->error != 0) || !info->audio->format)
        return std::nullopt;
    const QString trimmed = info->audio->format->trimmed();
    return usable(trimmed) ? std::optional<QString>(trimmed) : std::nullopt;
}
} // namespace

QString FrontPanelLamp::accessibleLabel() const
{
    return text + QStringLiteral(", ") + (lit ? QStringLiteral("on") : QStringLiteral("off"));
}

QString FrontPanelState::stateWord() const
{
    switch (mode) {
    case Mode::notConnected:
        return QStringLiteral("NOT CONNECTED");
    case Mode::standby:
        return QStringLiteral("STANDBY");
    case Mode::live:
        break;
    }
    return {};
}

QString FrontPanelState::lineLabel() const
{
    return QStringLiteral("Input ") + inputText + QStringLiteral(", volume ") + volumeText +
           QStringLiteral(", format ") + formatText.value_or(QStringLiteral("unknown"));
}

FrontPanelState frontPanelState(const ReceiverStore &store)
{
    FrontPanelState s;
    const auto status = store.currentStatus();
    const bool live = store.connection().isConnected() && status.has_value();
    // The connection is tested first, so status is read only when it exists, and a lost link
    // outranks a status still held.
    s.mode = !live ? FrontPanelState::Mode::notConnected
             : !status->isOn() ? FrontPanelState::Mode::standby
                                                      : FrontPanelState::Mode::live;
    const Zone zone = store.selectedZone();
    s.zoneLamps = {{QStringLiteral("MAIN"), zone == Zone::main}, {QStringLiteral("ZONE2"), zone == Zone::zone2}};
    const auto features = store.features() ? store.features()->zoneFeatures(zone) : std::nullopt;
    const auto offers = [&](ZoneFunction function) { return features && features->supports(function); };
    // A missing status or field reads as off: the lamp is still listed, but unlit.
    const auto flag = [&](std::optional<bool> ZoneStatus::*field) { return status && ((*status).*field).value_or(false); };
    if (offers(ZoneFunction::pureDirect))
        s.functionLamps << FrontPanelLamp{QStringLiteral("PURE DIRECT"), flag(&ZoneStatus::pureDirect)};
    if (offers(ZoneFunction::enhancer))
        s.functionLamps << FrontPanelLamp{QStringLiteral("ENHANCER"), flag(&ZoneStatus::enhancer)};
    if (store.supportsExtraBass())
        s.functionLamps << FrontPanelLamp{QStringLiteral("EXTRA BASS"), flag(&ZoneStatus::extraBass)};
    if (store.supportsSurroundAI())
        s.functionLamps << FrontPanelLamp{QStringLiteral("SURROUND:AI"), flag(&ZoneStatus::surroundAi)};

    if (status && status->input)
        s.inputText = lookup(*status->input, store.names(), &NameText::inputList).value_or(*status->input);
    const auto volume = store.volumeDB();
    // Mute comes first, so it hides the number and also an unknown volume.
    if (status && status->mute.value_or(false))
        s.volumeText = QStringLiteral("MUTE");
    else if (!volume || !std::isfinite(*volume))
        s.volumeText = QStringLiteral("VOLUME UNKNOWN");
    else
        s.volumeText = halfDecibelText(*volume) + QStringLiteral(" dB");
    if (status && status->soundProgram)
        s.programText = lookup(*status->soundProgram, store.names(), &NameText::soundProgramList).value_or(*status->soundProgram);
    const auto &play = store.playInfo();
    if (store.isNetUSBInput() && play && play->hasContent()) {
        // Joining just the non-empty parts avoids a stray dash: a track without an artist shows as
        // its title alone.
        QStringList parts;
        if (play->artist && !play->artist->isEmpty())
            parts << *play->artist;
        if (play->track && !play->track->isEmpty())
            parts << *play->track;
        s.trackText = parts.join(QStringLiteral(" \u2013 "));
    }

    s.showsSignal = offers(ZoneFunction::signalInfo);
    const auto info = store.visibleSignalInfo();
    s.formatText = formatText(info);
    QStringList rateAndDepth;
    if (info) {
        if (const auto rate = info->sampleRateText())
            rateAndDepth << *rate;
        if (const auto depth = info->bitDepthText())
            rateAndDepth << *depth;
    }
    s.rateAndDepthText = rateAndDepth.join(QStringLiteral("  /  "));
    const QSet<FormatLight> lit = s.formatText ? formatLights(s.formatText) : QSet<FormatLight>();
    // Each format light gets a lamp, lit or not, so the row keeps its places when the format
    // changes.
    for (FormatLight light : kAllFormatLights)
        s.formatLamps << FrontPanelLamp{rawValue(light), lit.contains(light)};
    return s;
}

// One round in seconds: an overflow of 70 points takes 70 / 35 + 2 + 3 = 7.
double MarqueeMotion::cycle(double overflow)
{
    return overflow / kSpeed + kLeadRest + kTailRest;
}

double MarqueeMotion::shift(double overflow, double elapsed)
{
    // Written as a negation so that NaN also gives no shift.
    if (!(overflow > 0))
        return 0.0;
    const double e = elapsed > 0 ? elapsed : 0.0;
    const double t = std::fmod(e, cycle(overflow));
    if (t < kLeadRest)
        return 0.0;
    // With an overflow of 70 the shift is 0 up to 2 s, 35 at 3 s and 70 at 4 s. The minimum then
    // holds it at 70 through the closing rest, until the remainder wraps at 7 s and the text jumps
    // back to its start.
    return std::min(overflow, (t - kLeadRest) * kSpeed);
}

} // namespace tw
