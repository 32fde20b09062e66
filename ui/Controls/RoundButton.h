#pragma once
// A round hardware button of the faceplate (power, mute): a symbol on a dark domed face,
// amber and glowing while lit, with a dark rim and a drop shadow. A plain button for a screen
// reader: its accessible name says what a press does.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Controls/PixelLayer.h"

namespace tw {

class RoundButton : public CanvasButton {
    Q_OBJECT
public:
    // Room around the face for the rim and the shadow, in canvas points.
    static constexpr double kMargin = 12.0;

    explicit RoundButton(QWidget *parent = nullptr);

    // Places the face (diameter d) with its top-left corner at topLeft.
    void placeFace(QPointF topLeft, double diameter);
    void setSymbol(const QString &symbol);
    QString symbol() const { return symbol_; }

protected:
    void paintCanvas(QPainter &painter) override;
    bool hitButton(const QPoint &pos) const override;

private:
    double diameter_ = 80.0;
    QString symbol_;
    PixelLayer body_; // the button without its symbol, kept between paints
};

} // namespace tw
