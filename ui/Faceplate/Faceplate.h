#pragma once
// The receiver's drawn faceplate on the 1536 x 1024 canvas: the brand header and footer, the
// now-playing slot with the signal strip, the volume knob, power and mute, the inputs and
// zones, the sound modes and the sound panel, divided by grooves.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Faceplate/FaceplateLayout.h"
#include "ui/Faceplate/FaceplateModel.h"

class QLabel;

namespace tw {

class InputRow;
class PowerMuteColumn;
class ReceiverStore;
class SignalStrip;
class SoundModeRow;
class SoundPanel;
class VolumeSection;
class ZoneSwitch;

class Faceplate : public CanvasWidget {
    Q_OBJECT
public:
    explicit Faceplate(ReceiverStore &store, QWidget *parent = nullptr);

    const FaceplateState &state() const { return state_; }
    // Where the now-playing panel goes; a panel placed here fills it.
    QWidget &nowPlayingSlot() const { return *nowPlaying_; }
    SignalStrip &signalStrip() const { return *strip_; }
    VolumeSection &volumeSection() const { return *volume_; }
    PowerMuteColumn &powerMuteColumn() const { return *powerMute_; }
    InputRow &inputRow() const { return *inputRow_; }
    ZoneSwitch &zoneSwitch() const { return *zoneSwitch_; }
    SoundModeRow &soundModeRow() const { return *soundModes_; }
    SoundPanel &soundPanel() const { return *soundPanel_; }
    QWidget &statusText() const { return *status_; }

protected:
    void paintCanvas(QPainter &painter) override;

private:
    void refresh();
    void arrange();
    void paintHeader(QPainter &painter);
    void paintFooter(QPainter &painter);

    ReceiverStore &store_;
    FaceplateState state_;
    FaceplateLayout layout_;
    CanvasWidget *nowPlaying_;
    SignalStrip *strip_;
    VolumeSection *volume_;
    PowerMuteColumn *powerMute_;
    InputRow *inputRow_;
    ZoneSwitch *zoneSwitch_;
    SoundModeRow *soundModes_;
    SoundPanel *soundPanel_;
    CanvasWidget *status_;
};

} // namespace tw
