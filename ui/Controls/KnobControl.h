#pragma once
// The rotary control of the faceplate (the volume knob and the tone knobs). The owner sets
// the value it shows and receives every proposed value, already snapped to the grid, through
// onChange: by drag, arrow keys (with auto-repeat), the scroll wheel or trackpad over it, and
// a screen reader's value and adjust actions. onChange answers with what the owner's store
// holds after the proposal (held to its rules, such as the volume cap); the knob shows that
// answer and steps on from it until the owner's next refresh sets its value, so a burst of
// input before that refresh keeps every step and never shows more than the store allows.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Controls/KnobModel.h"
#include "ui/Controls/PixelLayer.h"

#include <functional>
#include <optional>

namespace tw {

class KnobControl : public CanvasWidget {
    Q_OBJECT
public:
    // Room around the knob's square for the focus ring, in canvas points.
    static constexpr double kRingMargin = 6.0;

    explicit KnobControl(QWidget *parent = nullptr);

    // Places the knob's square (side `size`) with its top-left corner at topLeft.
    void placeKnob(QPointF topLeft, double size);
    double knobSize() const { return size_; }
    // The knob's square in its own canvas points: where the face and centre are drawn.
    QRectF square() const;

    double value() const { return value_; }
    void setValue(double value);
    const KnobRange &range() const { return range_; }
    void setRange(const KnobRange &range);
    void setDimmed(bool dimmed);
    bool isDimmed() const { return dimmed_; }
    void setDragTravel(double points) { dragTravel_ = points; }
    // The screen reader's name and value text ("Volume", "-32.5 decibels"), and how it reads
    // the value (its unit, or none while the value is unknown).
    void setAccessibleTexts(const QString &label, const QString &valueText, KnobReading reading = {});
    const KnobReading &reading() const { return reading_; }

    std::function<double(double)> onChange;
    // Content drawn over the middle of the face, in the knob square's canvas points.
    std::function<void(QPainter &, const QRectF &square)> centre;

    // Every input path ends here: snaps the proposal and hands it to onChange.
    void propose(double value);
    void stepBy(int steps);
    bool isDragging() const { return dragStart_.has_value(); }

protected:
    void paintCanvas(QPainter &painter) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool onFace(QPointF widgetPoint) const;

    double value_ = 0.0;
    KnobRange range_{0.0, 1.0, 0.1};
    double size_ = 100.0;
    bool dimmed_ = false;
    KnobReading reading_;
    double dragTravel_ = 520.0;
    std::optional<QPointF> pressAt_;   // canvas point of the press on the face
    std::optional<double> dragStart_;  // the value when the drag began
    ScrollSteps scroll_;
    PixelLayer still_;     // the face without its pointer, kept between paints
    PixelLayer focusRing_; // likewise the ring shown while focused
};

} // namespace tw
