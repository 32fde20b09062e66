#pragma once
// The receiver's fluorescent front display over the whole canvas: amber characters on dark
// glass, lamps for the active functions, the input and volume in large monospaced type, the
// sound program, the scrolling track line and the incoming signal. "Show Controls" and
// Escape return to the faceplate. While on screen it marks itself visible in the store.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Faceplate/FrontPanelModel.h"
#include "ui/Controls/PixelLayer.h"

#include <QFont>
#include <QList>

#include <utility>

namespace tw {

class CanvasButton;
class ReceiverStore;
class TrackMarquee;

class FrontPanelDisplayView : public CanvasWidget {
    Q_OBJECT
public:
    explicit FrontPanelDisplayView(ReceiverStore &store, QWidget *parent = nullptr);

    const FrontPanelState &state() const { return state_; }
    TrackMarquee &marquee() const { return *marquee_; }
    QAbstractButton &showControlsButton() const;
    // Where the input name is drawn (canvas points), and what of it shows there.
    QRectF inputRect() const { return inputRect_; }
    QString shownInputText() const;

protected:
    void paintCanvas(QPainter &painter) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Geometry;
    void refresh();
    void arrange();
    void showControls();
    void paintLamp(QPainter &painter, const QRectF &rect, const FrontPanelLamp &lamp) const;
    void paintInputAndVolume(QPainter &painter) const;
    // The input line's font and text as drawn: shrunk to fit, a long name cut after a word.
    std::pair<QFont, QString> inputLine(const QPaintDevice *device) const;
    void paintGlass(QPainter &painter) const;

    ReceiverStore &store_;
    FrontPanelState state_;
    bool built_ = false;
    PixelLayer glass_{PixelLayer::Backdrop::opaque}; // glass, bezel and lettering, kept between paints
    TrackMarquee *marquee_;
    CanvasButton *showControls_;
    // Single elements for a screen reader, placed where each line is drawn.
    QList<QWidget *> lampAreas_;
    QWidget *lineArea_;
    QWidget *programArea_;
    QWidget *stateArea_;
    // Drawn rectangles of this state, in canvas points.
    QList<QRectF> zoneLampRects_;
    QList<QRectF> functionLampRects_;
    QList<QRectF> formatLampRects_;
    QRectF stateRect_;
    QRectF lineRect_;
    QRectF inputRect_;
    QRectF volumeRect_;
    QRectF programRect_;
    QRectF ruleRect_;
    QRectF formatRect_;
    QRectF rateRect_;
};

} // namespace tw
