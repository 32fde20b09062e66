/*
 * Turns each item's rectangle in canvas points into whole-pixel widget geometry and lets it paint
 * in those points. A new rectangle or scale goes through place, which sets this widget's geometry
 * and then passes the scale down to its child items, so a parent is always placed before its
 * children. The fraction of a pixel lost to the whole-pixel origin is kept and added back in
 * painting and point conversion. Paint events go through beginCanvasPaint, then paintCanvas.
 */
#include "ui/Controls/CanvasWidget.h"

#include "ui/Controls/ButtonText.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace tw {

void CanvasItem::setCanvasRect(const QRectF &rect)
{
    if (rect == rect_)
        return;
    rect_ = rect;
    place();
}

QPointF CanvasItem::absoluteOrigin() const
{
    QPointF origin = rect_.topLeft();
    for (QWidget *p = self_->parentWidget(); p; p = p->parentWidget()) {
        // The first parent that is no canvas item ends the sum, so its corner acts as the canvas
        // origin.
        auto *item = dynamic_cast<const CanvasItem *>(p);
        if (!item)
            break;
        origin += item->rect_.topLeft();
    }
    return origin;
}

void CanvasItem::applyScale(double s)
{
    scale_ = s;
    place();
}

void CanvasItem::place()
{
    const QPointF start = absoluteOrigin() * scale_;
    const QPointF end = start + QPointF(rect_.width(), rect_.height()) * scale_;
    // Rounds outwards so the widget covers every pixel touched: x 10, width 21 at scale 0.75 run
    // from 7.5 to 23.25, giving origin 7, offset 0.5 and width 24 - 7 = 17.
    pixelOrigin_ = QPoint(int(std::floor(start.x())), int(std::floor(start.y())));
    pixelOffset_ = start - QPointF(pixelOrigin_);
    const QPoint pixelEnd(int(std::ceil(end.x())), int(std::ceil(end.y())));
    QPoint parentOrigin;
    if (auto *parent = dynamic_cast<const CanvasItem *>(self_->parentWidget()))
        parentOrigin = parent->pixelOrigin_;
    // Both origins are absolute, while Qt wants geometry relative to the parent widget.
    self_->setGeometry(QRect(pixelOrigin_ - parentOrigin,
                             QSize(std::max(0, pixelEnd.x() - pixelOrigin_.x()),
                                   std::max(0, pixelEnd.y() - pixelOrigin_.y()))));
    canvasLayoutChanged();
    for (QObject *child : self_->children())
        if (auto *item = dynamic_cast<CanvasItem *>(child))
            item->applyScale(scale_);
    self_->update();
}

QPointF CanvasItem::toCanvas(const QPointF &widgetPoint) const
{
    // A scale of 0 would divide by zero, so it counts as 1.
    return (widgetPoint - pixelOffset_) / (scale_ > 0 ? scale_ : 1.0);
}

QPointF CanvasItem::fromCanvas(const QPointF &canvasPoint) const
{
    return canvasPoint * scale_ + pixelOffset_;
}

QRectF CanvasItem::canvasBounds() const
{
    return QRectF(toCanvas(QPointF(0, 0)), toCanvas(QPointF(self_->width(), self_->height())));
}

void CanvasItem::updateCanvasArea(const QRectF &area)
{
    pendingArea_ = pendingArea_.united(area);
    self_->update(QRectF(fromCanvas(pendingArea_.topLeft()), fromCanvas(pendingArea_.bottomRight())).toAlignedRect());
}

void CanvasItem::beginCanvasPaint(QPainter &painter) const
{
    // The requests gathered by updateCanvasArea end here; without this reset the united area would
    // only grow.
    pendingArea_ = QRectF();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(pixelOffset_);
    painter.scale(scale_, scale_);
}

CanvasWidget::CanvasWidget(QWidget *parent) : QWidget(parent), CanvasItem(this) {}

void CanvasWidget::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect();
    // Adds width and height because QRect::bottomRight lies one pixel short of the true edge.
    exposed_ = QRectF(toCanvas(QPointF(area.topLeft())), toCanvas(QPointF(area.topLeft() + QPoint(area.width(), area.height()))));
    QPainter painter(this);
    beginCanvasPaint(painter);
    paintCanvas(painter);
}

bool CanvasWidget::isExposed(const QRectF &rect, double margin) const
{
    return exposed_.intersects(rect.adjusted(-margin, -margin, margin, margin));
}

CanvasButton::CanvasButton(QWidget *parent) : SelectableButton(parent), CanvasItem(this)
{
    setFocusPolicy(Qt::TabFocus);
}

void CanvasButton::setLit(bool lit)
{
    // Comes before the early return, so the checked state is set even when the look stays the
    // same.
    if (litIsChecked_)
        setSelectedState(lit);
    if (lit == lit_)
        return;
    lit_ = lit;
    update();
}

namespace {
bool isEnter(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Handles Enter and Return as the Space key that presses a button; false for other keys.
template <typename Handler>
bool asSpace(QKeyEvent &event, Handler handle)
{
    if (!isEnter(event))
        return false;
    // The keypad's Enter carries KeypadModifier, which is dropped so that it matches a plain
    // Space.
    QKeyEvent space(event.type(), Qt::Key_Space, event.modifiers() & ~Qt::KeypadModifier, QStringLiteral(" "),
                    event.isAutoRepeat(), ushort(event.count()));
    handle(&space);
    // Hands the button's verdict back to the real event, since Qt passes ignored keys on to the
    // parent.
    event.setAccepted(space.isAccepted());
    return true;
}
} // namespace

void CanvasButton::keyPressEvent(QKeyEvent *event)
{
    if (!asSpace(*event, [this](QKeyEvent *space) { SelectableButton::keyPressEvent(space); }))
        SelectableButton::keyPressEvent(event);
}

void CanvasButton::keyReleaseEvent(QKeyEvent *event)
{
    if (!asSpace(*event, [this](QKeyEvent *space) { SelectableButton::keyReleaseEvent(space); }))
        SelectableButton::keyReleaseEvent(event);
}

void CanvasButton::setPlainText(const QString &text)
{
    if (text == plain_)
        return;
    plain_ = text;
    setText(mnemonicFree(text));
    // Must follow setText, which sets the shortcut anew from the text's mnemonic.
    setShortcut(QKeySequence());
    update();
}

void CanvasButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    beginCanvasPaint(painter);
    paintCanvas(painter);
}

} // namespace tw
