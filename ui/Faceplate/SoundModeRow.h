#pragma once
// The faceplate's sound-program selector: the SOUND MODE title over a strip of favourite
// program buttons and a menu button listing every program of the zone.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Faceplate/SoundModeRowModel.h"

namespace tw {

class ChoiceStrip;

class SoundModeRow : public CanvasWidget {
    Q_OBJECT
public:
    static constexpr double kCanvasHeight = 16.0 + 22.0 + 80.0; // title, spacing, strip

    explicit SoundModeRow(ReceiverStore &store, QWidget *parent = nullptr);

    ChoiceStrip &strip() const { return *strip_; }

protected:
    void paintCanvas(QPainter &painter) override;
    void canvasLayoutChanged() override;

private:
    void refresh();

    SoundModeRowModel model_;
    SoundModeRowState state_;
    bool built_ = false;
    ChoiceStrip *strip_;
};

} // namespace tw
