#pragma once
// The column of round buttons beside the volume knob: power, and mute with its caption.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Faceplate/VolumeSectionModel.h"

namespace tw {

class RoundButton;

class PowerMuteColumn : public CanvasWidget {
    Q_OBJECT
public:
    // Its size in canvas points; the buttons' rims and shadows take kSideMargin all round.
    static QSizeF canvasSizeHint();
    static constexpr double kSideMargin = 12.0;

    explicit PowerMuteColumn(ReceiverStore &store, QWidget *parent = nullptr);

    RoundButton &powerButton() const { return *power_; }
    RoundButton &muteButton() const { return *mute_; }

protected:
    void paintCanvas(QPainter &painter) override;

private:
    void refresh();

    VolumeSectionModel model_;
    RoundButton *power_;
    RoundButton *mute_;
};

} // namespace tw
