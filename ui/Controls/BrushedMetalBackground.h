#pragma once
// The faceplate's dark brushed metal: a vertical grey gradient crossed by faint hairlines
// from a fixed-seed generator, so the pattern is the same on every draw and only scales.
#include "ui/Controls/PixelLayer.h"

#include <QColor>
#include <QLineF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPainter;

namespace tw {

// The xorshift (13, 7, 17) generator behind the hairlines; draws lie in [0, 1).
class HairlineRandom {
public:
    static constexpr std::uint64_t kSeed = 0x538454127B096493ULL;
    double next();

private:
    std::uint64_t state_ = kSeed;
};

struct Hairline {
    QLineF line;
    QColor colour;
};

// The hairlines for a canvas of the given size, in drawing order.
std::vector<Hairline> brushedMetalHairlines(QSizeF size);
// Paints gradient and hairlines into (0, 0, size).
void paintBrushedMetal(QPainter &painter, QSizeF size);

class BrushedMetalBackground : public QWidget {
    Q_OBJECT
public:
    explicit BrushedMetalBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A rectangle (widget pixels) that a child covers with opaque paint on every paint, so the
    // metal under it is never seen and not drawn; empty: none.
    virtual QRect opaqueCover() const { return {}; }

private:
    PixelLayer metal_{PixelLayer::Backdrop::opaque}; // painted once per size and pixel ratio
};

} // namespace tw
