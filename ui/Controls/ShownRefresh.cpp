#include "ui/Controls/ShownRefresh.h"

#include <QEvent>
#include <QWidget>

namespace tw {

ShownRefresh::ShownRefresh(QWidget *view, std::function<void()> refresh)
    : QObject(view), view_(view), refresh_(std::move(refresh))
{
    view_->installEventFilter(this);
}

void ShownRefresh::request()
{
    if (!view_->isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    refresh_();
}

bool ShownRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the show before the view does, so what it paints first is current.
    if (watched == view_ && event->type() == QEvent::Show && stale_) {
        stale_ = false;
        refresh_();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tw
