#pragma once
// What the volume block and the power and mute column show for the selected zone, and what
// their controls do. Every volume goes to the receiver through ReceiverStore::setVolume,
// which holds it to the zone's grid and the user's cap.
#include "receiver/VolumeScale.h"
#include "ui/Controls/KnobModel.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tw {

class ReceiverStore;

struct VolumeSectionState {
    std::optional<VolumeScale> scale;  // none: the knob is disabled
    KnobRange range;                   // the scale's, else -80.5...16.5 by 0.5
    double knobValue = 0.0;            // the volume, else the range's floor (0 without a scale)
    std::optional<double> volume;
    bool on = false;
    bool muted = false;
    double cap = 0.0;
    QColor tint;

    QString readoutNumber() const;      // "-32.5", "--" when unknown
    QString accessibilityValue() const; // "-32.5 decibels", "Unknown"
    KnobReading reading() const;        // decibels; no value while the volume is unknown
    QString capCaption() const;         // "Max -20.0 dB"
    QString powerLabel() const;         // "Power off" while on, else "Power on"
    QString muteLabel() const;          // "Unmute" while muted, else "Mute"
    QString muteSymbol() const;

    friend bool operator==(const VolumeSectionState &, const VolumeSectionState &) = default;
};

class VolumeSectionModel {
public:
    static constexpr double kKnobSize = 268.0;
    static constexpr double kDragTravel = 520.0;

    explicit VolumeSectionModel(ReceiverStore &store) : store_(store) {}

    VolumeSectionState state() const;
    // Proposes a volume; answers with the knob's value after it (the store's edit, capped).
    double setVolume(double dB);
    void togglePower();
    void toggleMute();

private:
    ReceiverStore &store_;
};

} // namespace tw
