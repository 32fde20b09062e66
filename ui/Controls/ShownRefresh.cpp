#include "ui/Controls/ShownRefresh.h"

#include <QEvent>
#include <QWidget>

namespace tw {

ShownRefresh::ShownRefresh(QWidget *view, std::function<void()> refresh, Gate gate)
    : QObject(view), view_(view), gate_(gate), refresh_(std::move(refresh))
{
    view_->installEventFilter(this);
    if (gate_ == Gate::container && view_->parentWidget())
        view_->parentWidget()->installEventFilter(this);
}

QWidget *ShownRefresh::watched() const
{
    return gate_ == Gate::container ? view_->parentWidget() : view_;
}

bool ShownRefresh::isShown() const
{
    // A view that hides itself and sits in nothing yet has nothing else to go by.
    const QWidget *gate = watched();
    return gate ? gate->isVisible() : true;
}

void ShownRefresh::request()
{
    stale_ = true;
    if (posted_ || !isShown())
        return;
    // A queued call at normal priority runs before the repaint Qt posts at low priority, so
    // what the view paints next has seen every notification of this turn.
    posted_ = true;
    QMetaObject::invokeMethod(this, &ShownRefresh::runPosted, Qt::QueuedConnection);
}

void ShownRefresh::runPosted()
{
    posted_ = false;
    if (stale_ && isShown())
        refreshNow();
}

void ShownRefresh::refreshNow()
{
    stale_ = false;
    refresh_();
}

bool ShownRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the show before the view does, so what it paints first is current.
    // A container is watched through the view's parent change: the filter follows it.
    if (event->type() == QEvent::ParentChange && watched == view_ && gate_ == Gate::container) {
        if (QWidget *container = view_->parentWidget())
            container->installEventFilter(this);
        return QObject::eventFilter(watched, event);
    }
    if (watched == this->watched() && watched && event->type() == QEvent::Show && stale_)
        refreshNow();
    return QObject::eventFilter(watched, event);
}

} // namespace tw
