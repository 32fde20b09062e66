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

    // The body's rectangle within the button's rect: the same for every state, so a button
    // keeps its size when selected; the room around it takes the shadow and the focus ring.
    static QRectF bodyRect(const QRectF &rect);
    // Paints shadow, body and inner border into rect (the caller applies face().opacity).
    void paintBody(QPainter &painter, const QRectF &rect, bool pressed) const;
    // What a button shows on its body: an optional symbol (an icon name) before its text.
    struct Label {
        QString text;
        QString symbol;
    };
    static constexpr double kSymbolSize = 14.0;
    static constexpr double kSymbolSpacing = 6.0;
    static constexpr double kLabelPadding = 6.0;

    // Paints the whole button into rect: shadow, body, inner border, then the label centred
    // (its text elided with "…" when it does not fit), and the focus ring when focused.
    void paint(QPainter &painter, const QRectF &rect, const Label &label, const QFont &font,
               bool pressed, bool focused = false) const;
    // The keyboard-focus ring just outside the body.
    void paintFocusRing(QPainter &painter, const QRectF &rect) const;
};

} // namespace tw
