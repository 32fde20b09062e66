/*
 * Builds the sound panel's snapshot from the receiver store and turns knob moves and lamp presses
 * into store commands. state() gathers what the selected zone offers with its levels, turn()
 * rounds and sends a level, and the press methods toggle against the store's current status. No
 * level is kept here, so what a knob shows after a command is whatever the store then holds.
 */
#include "ui/Faceplate/SoundPanelModel.h"

#include "receiver/VolumeLevels.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/DecibelText.h"

#include <cmath>

namespace tw {

QString ToneKnob::valueText() const
{
    return level ? toneLevelText(*level) : QStringLiteral("--");
}

QString ToneKnob::accessibilityValue() const
{
    return level ? toneLevelText(*level) : QStringLiteral("Unknown");
}

// The factor turns half-decibel levels into decibels, so level 3 reads as 1.5.
KnobReading ToneKnob::reading() const
{
    return KnobReading{kToneHalfStepDB, level.has_value()};
}

SoundPanelState SoundPanelModel::state() const
{
    SoundPanelState s;
    const auto features = store_.features() ? store_.features()->zoneFeatures(store_.selectedZone()) : std::nullopt;
    if (features) {
        // A knob needs both the zone's support for the function and a range that converts; failing
        // either, it is left out. Bass and Treble share this one range.
        const auto tone = KnobRange::fromRangeStep(features->rangeOf(ZoneFunction::toneControl));
        if (features->supports(ZoneFunction::toneControl) && tone) {
            s.tone << ToneKnob{QStringLiteral("Bass"), EditControl::bass, *tone, store_.toneLevel(EditControl::bass)};
            s.tone << ToneKnob{QStringLiteral("Treble"), EditControl::treble, *tone,
                               store_.toneLevel(EditControl::treble)};
        }
        const auto sub = KnobRange::fromRangeStep(features->rangeOf(ZoneFunction::subwooferVolume));
        if (features->supports(ZoneFunction::subwooferVolume) && sub)
            s.subwoofer = ToneKnob{QStringLiteral("Subwoofer"), EditControl::subwoofer, *sub,
                                   store_.toneLevel(EditControl::subwoofer)};
    }
    s.extraBass = store_.supportsExtraBass();
    s.surroundAI = store_.supportsSurroundAI();
    const auto status = store_.currentStatus();
    // Without a status the panel counts as off and both lamps as unlit.
    s.on = status && status->isOn();
    s.extraBassLit = status && status->extraBass.value_or(false);
    s.surroundAILit = status && status->surroundAi.value_or(false);
    return s;
}

double SoundPanelModel::turn(EditControl control, double value)
{
    const auto answer = [this, control] {
        ToneKnob knob;
        knob.level = store_.toneLevel(control);
        return knob.knobValue();
    };
    // NaN and infinity are not sent; the knob gets the store's level back.
    if (!std::isfinite(value))
        return answer();
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const double level = std::round(value);
    const Zone zone = store_.selectedZone();
    ReceiverStore::CommandBuilder builder;
    switch (control) {
    case EditControl::bass:
        builder = ReceiverStore::bassCommand(zone, store_.toneControlMode());
        break;
    case EditControl::treble:
        builder = ReceiverStore::trebleCommand(zone, store_.toneControlMode());
        break;
    case EditControl::subwoofer:
        builder = ReceiverStore::subwooferCommand(zone);
        break;
    case EditControl::volume:
        return answer(); // the volume knob is the volume section's
    }
    store_.sendThrottled(EditKey{control, zone}, builder, level);
    return answer();
}

void SoundPanelModel::pressExtraBass()
{
    const auto status = store_.currentStatus();
    // An unknown lamp state counts as off, so a press then turns it on.
    const bool on = !(status && status->extraBass.value_or(false));
    const Zone zone = store_.selectedZone();
    // The store's status is edited before the command goes out, with the same zone and value.
    store_.editZoneStatus(zone, [on](ZoneStatus &s) { s.extraBass = on; });
    store_.send(YXCCommand::setExtraBass(zone, on));
}

void SoundPanelModel::pressSurroundAI()
{
    const auto status = store_.currentStatus();
    store_.setSurroundAI(!(status && status->surroundAi.value_or(false)));
}

} // namespace tw
