/*
 * Runs the tray icon, its context menu and a popup panel holding a MenuBarView. A click on the
 * icon goes through togglePanel() to openPanel(), which finds an anchor and a screen and lets
 * panelGeometry() work out the position. Commands from the menu and from the panel end in the same
 * three signals, so the receiver of those signals needn't know where a command came from.
 */
#include "ui/MenuBarExtra.h"

#include "ui/IconRegistry.h"
#include "ui/MenuBarView.h"
#include "ui/PanelColors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

namespace tw {
namespace {
constexpr auto kTitle = "Tonewick";
constexpr auto kSymbol = "hifireceiver";
constexpr int kGap = 4;
} // namespace

MenuBarExtra::MenuBarExtra(ReceiverStore &store, APIController &api, QObject *parent)
    : QObject(parent), tray_(new QSystemTrayIcon(this)), menu_(new QMenu)
{
    // A popup window closes by itself when the user clicks outside it. It has no parent, so the
    // destructor has to delete it.
    panel_ = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    panel_->setObjectName(QStringLiteral("menuBarPanel"));
    panel_->setWindowTitle(QString::fromLatin1(kTitle));
    view_ = new MenuBarView(store, api, panel_);
    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    tray_->setIcon(IconRegistry::icon(QString::fromLatin1(kSymbol), panelLabel()));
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
        // Only a plain click toggles the panel; the context-menu request and other reasons are
        // left to the tray's own handling.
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
    // Neither the panel nor the menu has a QObject parent. Deleting the panel takes view_ with it,
    // while tray_ is a child of this object and goes with the base class.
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
    else
        openPanel(tray_->geometry());
}

void MenuBarExtra::openPanel(const QRect &anchor)
{
    // Some platforms give no geometry for a tray icon. The panel then opens at the mouse pointer,
    // using a one-pixel anchor there.
    const QRect place = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    QScreen *screen = QGuiApplication::screenAt(place.center());
    // The anchor's centre may lie on no screen; the primary screen is used then, and a fixed area
    // if there is no screen at all.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // The panel is sized to its content before being placed, as the position depends on its width
    // and height.
    panel_->adjustSize();
    panel_->setGeometry(panelGeometry(place, panel_->sizeHint(), available));
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

// Pure arithmetic, independent of any window. For a 24 x 24 icon at (1800, 0), a 340 x 200 panel
// and a free area of 1920 x 1080, the centred x is 1811 - 170 = 1641, which is pushed back to 1920
// - 340 = 1580, and y is 23 + 1 + 4 = 28.
QRect MenuBarExtra::panelGeometry(const QRect &anchor, const QSize &size, const QRect &available)
{
    // Below the icon when it sits in the upper half of the screen, above it otherwise;
    // centred on it, then pushed inside the free area.
    const bool below = anchor.center().y() < available.center().y();
    int x = anchor.center().x() - size.width() / 2;
    // QRect's bottom() is the last row inside the rectangle, hence the extra 1 before the gap;
    // right() and bottom() below need it for the same reason.
    int y = below ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - size.height();
    // For a panel larger than the free area the upper limit would fall below the lower one, which
    // std::clamp doesn't allow. The inner max prevents that and aligns the panel with the left or
    // top edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

} // namespace tw
