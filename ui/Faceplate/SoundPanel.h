#pragma once
// The faceplate's sound section: the SOUND title over the Bass, Treble and Subwoofer knobs
// and the Extra Bass and Surround AI lamp buttons that the zone offers, divided by grooves.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Faceplate/SoundPanelModel.h"

#include <QList>
#include <QRectF>

namespace tw {

class KnobControl;
class LampButton;

class SoundPanel : public CanvasWidget {
    Q_OBJECT
public:
    static constexpr double kCanvasHeight = 16.0 + 18.0 + 188.0; // title, spacing, blocks

    explicit SoundPanel(ReceiverStore &store, QWidget *parent = nullptr);

    // The knobs shown, in order (Bass, Treble, Subwoofer as offered).
    QList<KnobControl *> knobs() const;
    LampButton &extraBassButton() const { return *extraBass_; }
    LampButton &surroundAIButton() const { return *surroundAI_; }
    const SoundPanelState &state() const { return state_; }

protected:
    void paintCanvas(QPainter &painter) override;
    void canvasLayoutChanged() override;

private:
    struct Block {
        QRectF rect;
        QString caption;
        QString value;     // under the knob; a single space under a lamp button
        bool knob = false;
    };

    void refresh();
    void arrange();

    SoundPanelModel model_;
    SoundPanelState state_;
    bool built_ = false;
    QList<KnobControl *> knobs_; // bass, treble, subwoofer
    LampButton *extraBass_;
    LampButton *surroundAI_;
    QList<Block> blocks_;
    QList<QRectF> dividers_;
};

} // namespace tw
