/*
 * Wraps the picker in a window that is hidden rather than destroyed, so one picker serves each
 * opening. Showing the window also shows the picker, whose showEvent() loads the devices.
 * Deactivation, Escape and a chosen device all end in hide(), and hideEvent() alone emits
 * closed(), so a listener needs just that signal.
 */
#include "ui/SpotifyBrowser/SpotifyDevicePopover.h"

#include "ui/Controls/PanelColors.h"
#include "ui/SpotifyBrowser/SpotifyDevicePicker.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tw {

SpotifyDevicePopover::SpotifyDevicePopover(SpotifyStore &store, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setWindowTitle(tr("Play on"));
    setAttribute(Qt::WA_TranslucentBackground, false);
    picker_ = new SpotifyDevicePicker(store, [this] { hide(); }, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(picker_);
    setFixedWidth(300);
}

void SpotifyDevicePopover::showBelow(QWidget &anchor)
{
    adjustSize();
    // Lines up the right edges: under a button 120 wide, the 300 wide popover starts at 120 - 300
    // = -180 from the button's left.
    const QPoint below = anchor.mapToGlobal(QPoint(anchor.width() - width(), anchor.height() + 6));
    move(below);
    show();
    raise();
    activateWindow();
}

bool SpotifyDevicePopover::event(QEvent *event)
{
    // The visibility test ignores a deactivation that arrives once the window is already hidden.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    return QWidget::event(event);
}

void SpotifyDevicePopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

void SpotifyDevicePopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), whiteLevel(0.16));
    painter.setPen(QPen(panelHairline(), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tw
