#pragma once
// The dark-amber strip under the now-playing panel: the SIGNAL caption, the five format
// lights and the FORMAT, SAMPLE RATE and BIT DEPTH readouts. While on screen it marks itself
// visible in the store, which fetches signal information only for a visible display.
#include "receiver/SignalStripValues.h"
#include "ui/Controls/CanvasWidget.h"
#include "ui/Controls/PixelLayer.h"

namespace tw {

class ReceiverStore;

class SignalStrip : public CanvasWidget {
    Q_OBJECT
public:
    // Room around the strip for its shadow, in canvas points.
    static constexpr double kMargin = 10.0;

    explicit SignalStrip(ReceiverStore &store, QWidget *parent = nullptr);

    // Places the strip's own rectangle (its widget adds kMargin all round).
    void placeStrip(const QRectF &rect);
    const SignalStripValues &values() const { return values_; }

protected:
    void paintCanvas(QPainter &painter) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    ReceiverStore &store_;
    SignalStripValues values_;
    PixelLayer body_; // the strip's background, kept between paints
};

} // namespace tw
