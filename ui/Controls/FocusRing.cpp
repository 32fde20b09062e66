#include "ui/Controls/FocusRing.h"

#include "ui/Controls/DecorationAccessible.h"
#include "ui/Controls/PanelColors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace tw {

void paintFocusRing(QPainter &painter, const QRectF &body, double radius)
{
    // The pen's middle runs half its width outside the body, so its inner edge is the outline:
    // on a body of whole pixels the ring covers whole pixels at any whole pixel ratio.
    const double out = kFocusRingWidth / 2.0;
    const QRectF ring = body.adjusted(-out, -out, out, out);
    const double shorter = std::min(body.width(), body.height()) / 2.0;
    const double r = radius < 0 ? shorter + out : std::min(radius, shorter) + out;
    QPainterPath path;
    path.addRoundedRect(ring, r, r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setPen(QPen(focusRingColour(), kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

namespace {

struct Outline {
    double radius = -1;
    QMarginsF outset;
    QPointer<QWidget> around; // when set, its rectangle is the outline
};

// The control's outline in its own coordinates.
QRectF bodyOf(const QWidget &control, const Outline &outline)
{
    if (outline.around)
        return QRectF(outline.around->rect()).translated(control.mapFromGlobal(outline.around->mapToGlobal(QPointF(0, 0))));
    return QRectF(control.rect()).marginsAdded(outline.outset);
}

// Whether widget is the scrolling viewport of a scroll area, or the content scrolled in one:
// the ring stays inside what scrolls, cut where the view ends.
bool scrolls(const QWidget &widget)
{
    const auto viewport = [](const QWidget *w) {
        const auto *area = w ? qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) : nullptr;
        return area && area->viewport() == w;
    };
    return viewport(&widget) || viewport(widget.parentWidget());
}

// The frame over a focused control's neighbours: it draws the ring and takes nothing else
// (no clicks, no focus, and a screen reader passes over it).
class FocusRingFrame : public QWidget {
public:
    FocusRingFrame()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("focusRing"));
        markAsDecoration(*this);
    }

    void follow(QWidget *control, const Outline &outline)
    {
        unwatch();
        control_ = control;
        outline_ = outline;
        if (!control_) {
            hide();
            return;
        }
        // The widget that holds the ring: the nearest one around the control with room for it,
        // but never beyond what scrolls.
        const QRectF bounds = ringBounds();
        QWidget *host = control_->parentWidget();
        while (host && !host->isWindow() && !scrolls(*host)
               && !QRectF(host->rect()).contains(bounds.translated(control_->mapTo(host, QPoint(0, 0)))))
            host = host->parentWidget();
        if (!host) {
            hide();
            return;
        }
        if (parentWidget() != host)
            setParent(host);
        for (QWidget *w = control_; w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_.append(w);
        }
        place();
    }

    QWidget *control() const { return control_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!control_ || !control_->hasFocus())
            return;
        QPainter painter(this);
        paintFocusRing(painter, bodyOf(*control_, outline_).translated(control_->mapTo(parentWidget(), QPoint(0, 0)) - pos()),
                       outline_.radius);
    }

private:
    // The ring's reach around the control, in its coordinates, with a pixel for the smoothing.
    QRectF ringBounds() const
    {
        const double reach = kFocusRingWidth + 1;
        return bodyOf(*control_, outline_).adjusted(-reach, -reach, reach, reach);
    }

    void place()
    {
        if (!control_ || !parentWidget() || !control_->isVisible()) {
            hide();
            return;
        }
        const QRect bounds = ringBounds().translated(control_->mapTo(parentWidget(), QPoint(0, 0))).toAlignedRect();
        setGeometry(bounds & parentWidget()->rect());
        raise();
        show();
        update();
    }

    void unwatch()
    {
        for (const QPointer<QWidget> &w : std::as_const(watched_))
            if (w)
                w->removeEventFilter(this);
        watched_.clear();
    }

    QPointer<QWidget> control_;
    Outline outline_;
    QList<QPointer<QWidget>> watched_;
};

// Follows the keyboard focus: the frame goes to each control that asked for a ring.
class FocusRingTracker : public QObject {
public:
    explicit FocusRingTracker(QObject *parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    }

    void setOutline(QWidget &control, const Outline &outline)
    {
        if (!outlines_.contains(&control))
            connect(&control, &QObject::destroyed, this, [this, key = &control] { outlines_.remove(key); });
        outlines_.insert(&control, outline);
        if (control.hasFocus())
            follow(&control);
    }

private:
    void follow(QWidget *now)
    {
        const auto found = now ? outlines_.constFind(now) : outlines_.constEnd();
        if (found == outlines_.constEnd()) {
            if (frame_)
                frame_->follow(nullptr, {});
            return;
        }
        if (!frame_)
            frame_ = new FocusRingFrame;
        frame_->follow(now, found.value());
    }

    QHash<const QWidget *, Outline> outlines_;
    QPointer<FocusRingFrame> frame_;
};

FocusRingTracker &tracker()
{
    static QPointer<FocusRingTracker> shared;
    if (!shared)
        shared = new FocusRingTracker(qApp);
    return *shared;
}

} // namespace

void showFocusRingAround(QWidget &control, double radius, const QMarginsF &outset)
{
    tracker().setOutline(control, Outline{radius, outset, nullptr});
}

void showFocusRingAround(QWidget &control, double radius, QWidget &outline)
{
    tracker().setOutline(control, Outline{radius, {}, &outline});
}

} // namespace tw
