#pragma once
// The chunky faceplate button: a rounded body with a vertical gradient, a thin border, a soft
// shadow, amber when "on". `face` says what to draw; `paint` draws it.
#include <QColor>
#include <QRectF>
#include <QString>

class QFont;
class QPainter;

namespace tw {

struct HardwareButtonStyle {
    bool selected = false;
    double cornerRadius = 8.0;

    // Everything the button's look depends on, for one pressed state.
    struct Face {
        QColor label;
        QColor gradientTop;
        QColor gradientBottom;
        QColor border;
        double borderWidth = 1.0;
        QColor shadow;
        double shadowRadius = 0.0;
        double shadowOffsetY = 1.0;
        double opacity = 1.0;
    };

    Face face(bool pressed) const;

    // The body's rectangle within the button's rect (room is left for the shadow).
    QRectF bodyRect(const QRectF &rect, bool pressed) const;
    // Paints shadow, body and inner border into rect (the caller applies face().opacity).
    void paintBody(QPainter &painter, const QRectF &rect, bool pressed) const;
    // Paints the whole button into rect: shadow, body, inner border, then the label centred.
    void paint(QPainter &painter, const QRectF &rect, const QString &label, const QFont &font,
               bool pressed) const;
};

} // namespace tw
