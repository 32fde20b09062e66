/*
 * Turns input into proposals for the owner and paints the result. Drag, wheel, keys and screen
 * reader meet in propose, which shows whatever onChange answers. A drag lives in two fields: a
 * press on the face sets pressAt_, the first real movement sets dragStart_, and release clears
 * both. Setters skip unchanged values, so refreshing with the same state costs no repaint.
 */
#include "ui/Controls/KnobControl.h"

#include "ui/Controls/FocusRing.h"
#include "ui/Controls/KnobAccessible.h"
#include "ui/Controls/KnobFace.h"
#include "ui/Controls/PanelColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace tw {
namespace {
constexpr double kMinimumDrag = 1.0;
constexpr double kRingOutset = 4.0;
} // namespace

KnobControl::KnobControl(QWidget *parent) : CanvasWidget(parent)
{
    installKnobAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void KnobControl::placeKnob(QPointF topLeft, double size)
{
    size_ = size;
    // The widget is larger than the knob by the ring margin on each side: size 100 at (50, 50)
    // takes a 112 by 112 rectangle at (44, 44).
    setCanvasRect(QRectF(topLeft - QPointF(kRingMargin, kRingMargin),
                         QSizeF(size + 2 * kRingMargin, size + 2 * kRingMargin)));
}

QRectF KnobControl::square() const
{
    return QRectF(kRingMargin, kRingMargin, size_, size_);
}

void KnobControl::setValue(double value)
{
    if (value == value_)
        return;
    // Only the pointer moves: where it was and where it goes are repainted.
    updateCanvasArea(knobPointerReach(square(), range_.fraction(value_)));
    // Assigned between the two calls because both read value_: the first must still see the old
    // position to clear it.
    value_ = value;
    updateCanvasArea(knobPointerReach(square(), range_.fraction(value_)));
}

void KnobControl::setRange(const KnobRange &range)
{
    if (range == range_)
        return;
    range_ = range;
    update();
}

void KnobControl::setDimmed(bool dimmed)
{
    if (dimmed == dimmed_)
        return;
    dimmed_ = dimmed;
    update();
}

void KnobControl::setAccessibleTexts(const QString &label, const QString &valueText, KnobReading reading)
{
    if (accessibleName() != label)
        setAccessibleName(label);
    // Compared before the assignment below, so a new reading is announced even when the text stays
    // the same.
    const bool readingChanged = reading != reading_;
    reading_ = reading;
    if (accessibleDescription() != valueText || readingChanged) {
        setAccessibleDescription(valueText);
        notifyKnobValueChanged(this);
    }
}

void KnobControl::propose(double value)
{
    // A proposal that is not a number (a screen reader's garbage) changes nothing.
    if (!isEnabled() || std::isnan(value))
        return;
    const double snapped = range_.snapped(value);
    // The owner's answer is shown, not the proposal: if 0.8 is proposed and onChange returns 0.6,
    // the knob goes to 0.6. Without onChange the value stays as it is.
    if (onChange)
        setValue(onChange(snapped));
}

void KnobControl::stepBy(int steps)
{
    propose(value_ + steps * range_.step);
}

bool KnobControl::onFace(QPointF widgetPoint) const
{
    const QPointF p = toCanvas(widgetPoint) - square().center();
    // A circle, not the square: on a knob of size 100, a point 40 right and 40 down from the
    // centre is about 56.6 away and misses the face.
    return std::hypot(p.x(), p.y()) <= size_ / 2.0;
}

void KnobControl::paintCanvas(QPainter &painter)
{
    const QRectF face = square();
    paintKnobFace(painter, still_, face, range_.fraction(value_), dimmed_);
    if (centre)
        centre(painter, face);
    if (hasFocus()) {
        const QString key = QStringLiteral("%1,%2 %3").arg(face.left()).arg(face.top()).arg(face.width());
        focusRing_.draw(painter, canvasBounds(), key, [&](QPainter &p) {
            // The ring's inner edge lies on the outline passed in, so growing the face by 4 less
            // the ring's width puts the outer edge 4 outside the face, within the margin of 6. The
            // radius of -1 makes it a circle.
            const double out = kRingOutset - kFocusRingWidth;
            paintFocusRing(p, face.adjusted(-out, -out, out, out), -1);
        });
    }
}

void KnobControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !onFace(event->position())) {
        // An ignored press goes on to the parent, so the square's corners do not act as part of
        // the knob.
        event->ignore();
        return;
    }
    pressAt_ = toCanvas(event->position());
    event->accept();
}

void KnobControl::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressAt_) {
        event->ignore();
        return;
    }
    const QPointF translation = toCanvas(event->position()) - *pressAt_;
    if (!dragStart_) {
        if (std::hypot(translation.x(), translation.y()) < kMinimumDrag)
            return;
        // The start value is fixed once, and each move proposes from it with the whole translation
        // since the press. Working from the last snapped value instead would lose movements
        // smaller than a step.
        dragStart_ = value_;
        setFocus(Qt::MouseFocusReason);
    }
    propose(knobDragValue(*dragStart_, range_, translation.x(), translation.y(), dragTravel_));
    event->accept();
}

void KnobControl::mouseReleaseEvent(QMouseEvent *event)
{
    // Release of any button ends the drag, so the next one needs a new press on the face.
    pressAt_.reset();
    dragStart_.reset();
    event->accept();
}

void KnobControl::wheelEvent(QWheelEvent *event)
{
    // Qt hands the event to the widget under the pointer, so it is this knob's own window
    // and bounds. A scroll over the knob never travels on to what lies behind it.
    if (!square().contains(toCanvas(event->position()))) {
        event->ignore();
        return;
    }
    event->accept();
    if (!isEnabled())
        return;
    // Turns the deltas back when the system inverts them for natural scrolling, so the same
    // physical movement steps the same way under either setting.
    const double physical = event->inverted() ? -1.0 : 1.0;
    int steps = 0;
    // Pixel deltas, as a trackpad sends them, go through the scroll_ member, which lasts between
    // events; angle deltas use a static function instead. Both axes are summed, so sideways
    // scrolling counts too.
    if (!event->pixelDelta().isNull()) {
        const QPointF d = event->pixelDelta();
        steps = scroll_.precise(physical * (d.y() + d.x()));
    } else {
        const QPoint d = event->angleDelta();
        steps = ScrollSteps::line(physical * double(d.y() + d.x()));
    }
    if (steps != 0)
        stepBy(steps);
}

void KnobControl::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepBy(1);
        event->accept();
        return;
    case Qt::Key_Down:
    case Qt::Key_Left:
        stepBy(-1);
        event->accept();
        return;
    default:
        CanvasWidget::keyPressEvent(event);
    }
}

void KnobControl::focusInEvent(QFocusEvent *event)
{
    CanvasWidget::focusInEvent(event);
    // The ring is painted only while the knob has focus, so gaining and losing it both need a
    // repaint.
    update();
}

void KnobControl::focusOutEvent(QFocusEvent *event)
{
    CanvasWidget::focusOutEvent(event);
    update();
}

} // namespace tw
