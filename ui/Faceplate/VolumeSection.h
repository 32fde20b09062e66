#pragma once
// The volume block of the faceplate: the VOLUME caption, the large knob with its lit dB
// readout, and the caption with the user's volume cap.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Faceplate/VolumeSectionModel.h"

namespace tw {

class KnobControl;

class VolumeSection : public CanvasWidget {
    Q_OBJECT
public:
    // Its size in canvas points; the knob's focus ring takes kSideMargin on either side.
    static QSizeF canvasSizeHint();
    static constexpr double kSideMargin = 6.0;

    explicit VolumeSection(ReceiverStore &store, QWidget *parent = nullptr);

    KnobControl &knob() const { return *knob_; }
    const VolumeSectionState &state() const { return state_; }

protected:
    void paintCanvas(QPainter &painter) override;

private:
    void refresh();
    void paintReadout(QPainter &painter, const QRectF &square) const;

    VolumeSectionModel model_;
    VolumeSectionState state_;
    KnobControl *knob_;
};

} // namespace tw
