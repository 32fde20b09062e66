#pragma once
// Controls of the faceplate canvas. Each has a fixed rectangle in canvas points (the whole
// window is 1536 x 1024 of them); at every window size it takes that rectangle times the
// canvas scale as its geometry and paints through the same scale. Children are canvas items
// too, placed relative to their parent, so input and accessibility reach each control where
// it is drawn.
#include "ui/Controls/SelectableButton.h"

#include <QAbstractButton>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace tw {

class CanvasItem {
public:
    virtual ~CanvasItem() = default;

    // Where the item lies, in canvas points relative to its parent item (or the canvas).
    QRectF canvasRect() const { return rect_; }
    void setCanvasRect(const QRectF &rect);
    QSizeF canvasSize() const { return rect_.size(); }
    double canvasScale() const { return scale_; }
    // Places this item and every canvas item below it for the canvas scale s.
    void applyScale(double s);

    // A point of the widget (pixels) in the item's own canvas points, and back.
    QPointF toCanvas(const QPointF &widgetPoint) const;
    QPointF fromCanvas(const QPointF &canvasPoint) const;
    // The whole widget, in the item's canvas points.
    QRectF canvasBounds() const;
    // Repaints the part of the widget that area (canvas points) covers, to the whole pixels
    // it touches. The parts asked for before the next paint are repainted as one rectangle
    // around them all: Qt's raster engine copies a picture into one rectangle directly, but
    // hands one clipped to several, line by line, to its thread pool.
    void updateCanvasArea(const QRectF &area);

protected:
    explicit CanvasItem(QWidget *self) : self_(self) {}
    // Sets up painter so that (0, 0) is the item's top-left corner in canvas points.
    void beginCanvasPaint(QPainter &painter) const;
    // Called after a new rectangle or scale, before the children are placed.
    virtual void canvasLayoutChanged() {}

private:
    QPointF absoluteOrigin() const;
    void place();

    QWidget *self_;
    QRectF rect_;
    double scale_ = 1.0;
    mutable QRectF pendingArea_; // asked to repaint since the last paint, canvas points
    QPoint pixelOrigin_;  // floor(absolute origin x scale)
    QPointF pixelOffset_; // what floor dropped; added before scaling while painting
};

// A plain canvas item: subclasses paint in canvas points.
class CanvasWidget : public QWidget, public CanvasItem {
    Q_OBJECT
public:
    explicit CanvasWidget(QWidget *parent = nullptr);

protected:
    virtual void paintCanvas(QPainter &painter) = 0;
    void paintEvent(QPaintEvent *event) override;
    // While painting: whether any of rect (canvas points, grown by margin on every side) lies
    // in the part being painted. A part that does not can be left out: only a child's line
    // may be repainting (a scrolling text over a large panel).
    bool isExposed(const QRectF &rect, double margin = 0.0) const;

private:
    QRectF exposed_; // canvas points
};

// A pressable canvas item, pressed by a click, Space or Enter. Its lit state is by default a
// checkable button's checked state, which only the owner sets (a click never toggles it), so a
// screen reader reads "selected" from it (a favourite, a lamp, a zone).
class CanvasButton : public SelectableButton, public CanvasItem {
    Q_OBJECT
public:
    explicit CanvasButton(QWidget *parent = nullptr);

    void setLit(bool lit);
    bool isLit() const { return lit_; }
    // Texts from outside are shown as they are: an ampersand is doubled for the button's
    // own text (so it is never a keyboard mnemonic) and painted from plainText.
    void setPlainText(const QString &text);
    QString plainText() const { return plain_; }

protected:
    // A button whose name says its action ("Power off", "Mute") is a plain button: its lit
    // state is only its look, and a screen reader hears no checked state that could
    // contradict the name. Call before the first setLit.
    void setLitIsOnlyALook() { litIsChecked_ = false; }
    virtual void paintCanvas(QPainter &painter) = 0;
    void paintEvent(QPaintEvent *event) override;
    // Enter and Return press the focused button as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QString plain_;
    bool lit_ = false;
    bool litIsChecked_ = true;
};

} // namespace tw
