#pragma once
// A lamp button of the sound panel (Extra Bass, Surround AI): a small lamp over ON or OFF on a
// hardware button, amber and glowing while lit.
#include "ui/Faceplate/FaceplateButton.h"

namespace tw {

class LampButton : public FaceplateButton {
    Q_OBJECT
public:
    static constexpr QSizeF kSize{104.0, 116.0};

    explicit LampButton(QWidget *parent = nullptr);

    // Lit state, and whether the zone is on (off draws the button at opacity 0.55).
    void showState(bool lit, bool zoneOn);

protected:
    void paintCanvas(QPainter &painter) override;
    void paintLabel(QPainter &painter, const QRectF &body, const QColor &colour) override;

private:
    bool zoneOn_ = true;
};

} // namespace tw
