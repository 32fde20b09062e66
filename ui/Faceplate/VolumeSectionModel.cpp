/*
 * Turns the store's volume, scale, status and settings into the state the volume section draws,
 * and passes volume, power and mute actions on to the store. state() and setVolume() share the
 * same helpers, so the knob value answered after a change follows the same rules as the one in a
 * fresh state.
 */
#include "ui/Faceplate/VolumeSectionModel.h"

#include "receiver/VolumeLevels.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/DecibelText.h"

namespace tw {
namespace {
// Drawn when the zone has no volume scale (the knob is then disabled).
constexpr double kFallbackHighestDB = 16.5;
constexpr KnobRange kFallbackRange{kLowestVolumeDB, kFallbackHighestDB, kVolumeGridDB};

// A volume that is not finite counts as none: the readout shows "--" and the knob falls back to
// the floor.
std::optional<double> shownVolume(const ReceiverStore &store)
{
    std::optional<double> volume = store.volumeDB();
    if (volume && !std::isfinite(*volume))
        volume.reset();
    return volume;
}

// What the knob points at: the volume, else the scale's floor (0 without a scale).
double knobValueOf(const std::optional<double> &volume, const std::optional<VolumeScale> &scale)
{
    return volume ? *volume : (scale ? scale->minDB() : 0.0);
}
} // namespace

VolumeSectionState VolumeSectionModel::state() const
{
    VolumeSectionState s;
    s.scale = store_.volumeScale(store_.selectedZone());
    s.range = kFallbackRange;
    // A scale that yields no valid range leaves the fallback range in place.
    if (s.scale)
        if (const auto range = KnobRange::make(s.scale->minDB(), s.scale->maxDB(), s.scale->stepDB()))
            s.range = *range;
    s.volume = shownVolume(store_);
    // With a floor of -80, a volume of -32.5 points the knob at -32.5 and a missing one at -80.
    s.knobValue = knobValueOf(s.volume, s.scale);
    const std::optional<ZoneStatus> status = store_.currentStatus();
    s.on = status && status->isOn();
    s.muted = status && status->mute.value_or(false);
    s.cap = store_.settings().maxVolumeDB();
    s.tint = store_.displayTint();
    return s;
}

QString VolumeSectionState::readoutNumber() const
{
    return volume ? halfDecibelText(*volume) : QStringLiteral("--");
}

QString VolumeSectionState::accessibilityValue() const
{
    return volume ? halfDecibelText(*volume) + QStringLiteral(" decibels") : QStringLiteral("Unknown");
}

// The knob already works in decibels, so the factor is 1.
KnobReading VolumeSectionState::reading() const
{
    return KnobReading{1.0, volume.has_value()};
}

QString VolumeSectionState::capCaption() const
{
    return QStringLiteral("Max ") + halfDecibelText(cap) + QStringLiteral(" dB");
}

// Names what a press will do, not the present state.
QString VolumeSectionState::powerLabel() const
{
    return on ? QStringLiteral("Power off") : QStringLiteral("Power on");
}

QString VolumeSectionState::muteLabel() const
{
    return muted ? QStringLiteral("Unmute") : QStringLiteral("Mute");
}

QString VolumeSectionState::muteSymbol() const
{
    return muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill");
}

// Answers from the store after the call, not with the dB passed in, so the knob shows what the
// store holds.
double VolumeSectionModel::setVolume(double dB)
{
    store_.setVolume(dB);
    return knobValueOf(shownVolume(store_), store_.volumeScale(store_.selectedZone()));
}

void VolumeSectionModel::togglePower()
{
    store_.togglePower();
}

void VolumeSectionModel::toggleMute()
{
    store_.toggleMute();
}

} // namespace tw
