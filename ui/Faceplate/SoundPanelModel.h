#pragma once
// What the sound panel shows and does: the Bass, Treble and Subwoofer knobs the zone offers
// (levels in the receiver's half-decibel units, sent through the store's throttle), and the
// Extra Bass and Surround AI lamp buttons.
#include "store/EditKey.h"
#include "ui/Controls/KnobModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

class ReceiverStore;

struct ToneKnob {
    QString label;     // "Bass", "Treble", "Subwoofer"
    EditControl control = EditControl::bass; // bass, treble or subwoofer: the store's level and edit
    KnobRange range;
    std::optional<qint64> level;

    double knobValue() const { return level ? double(*level) : 0.0; }
    QString valueText() const;          // "+1.5 dB", "--" without a level
    QString accessibilityValue() const; // the same, "Unknown" without a level
    // A screen reader reads and sets the level in decibels, as the volume knob's; no value
    // without a level.
    KnobReading reading() const;
    friend bool operator==(const ToneKnob &, const ToneKnob &) = default;
};

struct SoundPanelState {
    QList<ToneKnob> tone;                // Bass and Treble, or none
    std::optional<ToneKnob> subwoofer;
    bool extraBass = false;              // the zone offers it
    bool surroundAI = false;
    bool extraBassLit = false;
    bool surroundAILit = false;
    bool on = false;
    friend bool operator==(const SoundPanelState &, const SoundPanelState &) = default;
};

class SoundPanelModel {
public:
    static constexpr double kKnobSize = 116.0;
    static constexpr double kDragTravel = 220.0;

    explicit SoundPanelModel(ReceiverStore &store) : store_(store) {}

    SoundPanelState state() const;
    // A knob's new value: rounded to a whole level and sent for the selected zone. Answers
    // with the knob's value after it (the store's level).
    double turn(EditControl control, double value);
    void pressExtraBass();
    void pressSurroundAI();

private:
    ReceiverStore &store_;
};

} // namespace tw
