// Small lookups on decoded replies and the facts read from them: zone status, play info,
// name texts, features. The receiver's own words for those facts are kept here.
#include "receiver/Features.h"
#include "receiver/NameText.h"
#include "receiver/PlayInfo.h"
#include "receiver/ZoneStatus.h"

namespace tw {
namespace {
// The receiver's words are compared exactly, so case and blanks matter.
const QString kDecibelMode = QStringLiteral("db");
const QString kManualToneMode = QStringLiteral("manual");
const QString kNetUSBPlayInfo = QStringLiteral("netusb");
} // namespace

ActualVolume ActualVolume::decibels(double dB)
{
    // Stores dB as given: neither the 0.5 dB grid nor a cap is applied at this point.
    return ActualVolume{kDecibelMode, dB, QStringLiteral("dB")};
}

bool ActualVolume::isDecibels() const
{
    return mode == kDecibelMode;
}

bool ZoneStatus::isOn() const
{
    // An absent power compares unequal to any text, so it reads as not on.
    return power == rawValue(PowerState::on);
}

bool ZoneStatus::isOnInput(const QString &id) const
{
    return input == id;
}

void ZoneStatus::setPowerState(PowerState state)
{
    power = rawValue(state);
}

bool PlayInfo::isPlaying() const
{
    return playback == rawValue(PlaybackAction::play);
}

bool PlayInfo::isStopped() const
{
    return playback == rawValue(PlaybackAction::stop);
}

void PlayInfo::setPlaying(bool playing)
{
    // False stores the pause word, not the stop word, so isStopped does not become true through
    // this call.
    playback = rawValue(playing ? PlaybackAction::play : PlaybackAction::pause);
}

QString rawValue(ZoneFunction function)
{
    switch (function) {
    case ZoneFunction::actualVolume: return QStringLiteral("actual_volume");
    case ZoneFunction::extraBass: return QStringLiteral("extra_bass");
    case ZoneFunction::surroundAI: return QStringLiteral("surround_ai");
    case ZoneFunction::signalInfo: return QStringLiteral("signal_info");
    case ZoneFunction::soundProgram: return QStringLiteral("sound_program");
    case ZoneFunction::pureDirect: return QStringLiteral("pure_direct");
    case ZoneFunction::enhancer: return QStringLiteral("enhancer");
    case ZoneFunction::toneControl: return QStringLiteral("tone_control");
    case ZoneFunction::subwooferVolume: return QStringLiteral("subwoofer_volume");
    }
    // Reached only by a value outside the cases above; supports() then looks for an empty name in
    // the function list.
    return {};
}

bool InputFeature::isNetUSB() const
{
    // Judged by the play info type rather than the input's id, so different inputs can answer
    // true.
    return playInfoType == kNetUSBPlayInfo;
}

bool ZoneFeatures::supports(ZoneFunction function) const
{
    return funcList.contains(rawValue(function));
}

std::optional<QString> ZoneFeatures::toneControlMode() const
{
    // The list may be absent, so it is tested before it is searched. Modes other than "manual" are
    // passed over, even when they are the only ones listed.
    if (toneControlModeList && toneControlModeList->contains(kManualToneMode))
        return kManualToneMode;
    return std::nullopt;
}

bool PlayInfo::hasContent() const
{
    // Either a track or an artist is enough. The texts are not trimmed, so one made only of blanks
    // counts as content.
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
    // An absent list and an id that is not in the list give the caller the same answer.
    if (!list)
        return std::nullopt;
    // The first entry with the id wins when ids repeat.
    for (const IDText &entry : *list)
        if (entry.id == id)
            return entry.text;
    return std::nullopt;
}

std::optional<RangeStep> ZoneFeatures::rangeStepWithID(const QString &stepID) const
{
    // The match is handed out as a copy, so it stays valid after these features are replaced.
    for (const RangeStep &step : rangeStep)
        if (step.id == stepID)
            return step;
    return std::nullopt;
}

std::optional<ZoneFeatures> Features::zoneFeatures(Zone wanted) const
{
    // Entries carry their zone as text, so the wanted zone is turned into its text once, before
    // the loop.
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
    // An id that is no known Zone is skipped, so the result can be shorter than the entry list;
    // the receiver's order and any repeats are kept.
    for (const ZoneFeatures &entry : zone)
        if (const auto parsed = zoneFromRawValue(entry.id))
            out.append(*parsed);
    return out;
}

} // namespace tw
