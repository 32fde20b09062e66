#include "ui/Tray/MenuBarExtra.h"

#include "ui/Controls/IconRegistry.h"
#include "ui/Tray/MenuBarView.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

namespace tw {
namespace {
constexpr auto kTitle = "Tonewick";
constexpr auto kPanelTitle = "Tonewick Panel";
// A click on the icon this soon after the panel closed on losing activation was that click.
constexpr qint64 kReopenGuardMs = 400;
constexpr auto kSymbol = "hifireceiver";
constexpr int kGap = 4;
constexpr int kLeastRoom = 240;
} // namespace

MenuBarExtra::MenuBarExtra(ReceiverStore &store, APIController &api, QObject *parent)
    : QObject(parent), tray_(new QSystemTrayIcon(this)), menu_(new QMenu)
{
    // A tool window, not a popup: the accessibility bridge lists no popup windows.
    panel_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel_->setObjectName(QStringLiteral("menuBarPanel"));
    panel_->setWindowTitle(QString::fromLatin1(kPanelTitle));
    panel_->setAccessibleName(QString::fromLatin1(kPanelTitle));
    panel_->installEventFilter(this);
    view_ = new MenuBarView(store, api, panel_);
    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    tray_->setIcon(trayIconImage());
    tray_->setToolTip(QString::fromLatin1(kTitle));
    QAction *open = menu_->addAction(QStringLiteral("Open Tonewick"));
    QAction *settings = menu_->addAction(QStringLiteral("Settings…"));
    menu_->addSeparator();
    QAction *quit = menu_->addAction(QStringLiteral("Quit Tonewick"));
    tray_->setContextMenu(menu_);

    connect(open, &QAction::triggered, this, &MenuBarExtra::openMainWindowRequested);
    connect(settings, &QAction::triggered, this, &MenuBarExtra::settingsRequested);
    connect(quit, &QAction::triggered, this, &MenuBarExtra::quitRequested);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePanel();
    });
    // The panel's buttons close it before acting.
    connect(view_, &MenuBarView::openMainWindowRequested, this, [this] {
        panel_->hide();
        Q_EMIT openMainWindowRequested();
    });
    connect(view_, &MenuBarView::settingsRequested, this, [this] {
        panel_->hide();
        Q_EMIT settingsRequested();
    });
    connect(view_, &MenuBarView::quitRequested, this, &MenuBarExtra::quitRequested);
}

MenuBarExtra::~MenuBarExtra()
{
    delete panel_;
    delete menu_;
}

bool MenuBarExtra::isTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MenuBarExtra::showIcon()
{
    tray_->show();
}

void MenuBarExtra::togglePanel()
{
    if (panel_->isVisible())
        panel_->hide();
    else if (!closedByDeactivation_.isValid() || closedByDeactivation_.elapsed() > kReopenGuardMs)
        openPanel(tray_->geometry());
    closedByDeactivation_.invalidate();
}

bool MenuBarExtra::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panel_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            panel_->hide();
            return true;
        }
        // Its content grew or shrank (a wrapped status, the computer-audio row, scenes): it
        // takes its new height, still on the screen.
        if (event->type() == QEvent::LayoutRequest && panel_->isVisible() && !placing_) {
            placing_ = true;
            QMetaObject::invokeMethod(this, [this] {
                if (panel_->isVisible())
                    placePanel();
                placing_ = false;
            }, Qt::QueuedConnection);
        }
        if (event->type() == QEvent::WindowDeactivate && panel_->isVisible()) {
            panel_->hide();
            closedByDeactivation_.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

QIcon MenuBarExtra::trayIconImage()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const int inner = size - 2;
        const QPixmap dark = IconRegistry::pixmap(QString::fromLatin1(kSymbol), inner, QColor(20, 20, 20));
        const QPixmap light = IconRegistry::pixmap(QString::fromLatin1(kSymbol), inner, QColor(236, 236, 236));
        if (dark.isNull())
            return {};
        QPixmap image(size, size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The dark copy shifted one pixel each way makes the edge; the light one sits on it.
        for (int dx = 0; dx <= 2; ++dx)
            for (int dy = 0; dy <= 2; ++dy)
                if (dx != 1 || dy != 1)
                    painter.drawPixmap(dx, dy, dark);
        painter.drawPixmap(1, 1, light);
        painter.end();
        icon.addPixmap(image);
    }
    return icon;
}

void MenuBarExtra::openPanel(const QRect &anchor)
{
    anchor_ = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    placePanel();
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void MenuBarExtra::placePanel()
{
    QScreen *screen = QGuiApplication::screenAt(anchor_.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // No taller than the room beside the icon, so that it never covers the icon (a click there
    // closes it); the whole screen's height when that room is too small to be of use.
    const bool below = anchor_.center().y() < available.center().y();
    const int room = below ? available.bottom() - anchor_.bottom() - kGap : anchor_.top() - kGap - available.top();
    const int maximumHeight = room >= kLeastRoom ? room : available.height();
    panel_->setMaximumHeight(maximumHeight);
    panel_->setGeometry(panelGeometry(anchor_, panelSize(maximumHeight), available));
}

QSize MenuBarExtra::panelSize(int maximumHeight) const
{
    // The panel's width is fixed; its height follows the wrapped texts, up to the screen's
    // (then the scene list scrolls).
    QLayout *layout = panel_->layout();
    const int width = MenuBarView::kWidth;
    const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const int least = layout->totalMinimumSize().height();
    return {width, std::max(std::min(wanted, maximumHeight), std::min(least, maximumHeight))};
}

QRect MenuBarExtra::panelGeometry(const QRect &anchor, const QSize &size, const QRect &available)
{
    // Below the icon when it sits in the upper half of the screen, above it otherwise;
    // centred on it, then pushed inside the free area.
    const bool below = anchor.center().y() < available.center().y();
    int x = anchor.center().x() - size.width() / 2;
    int y = below ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - size.height();
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

} // namespace tw
