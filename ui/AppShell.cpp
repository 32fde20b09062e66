#include "ui/AppShell.h"

#include "spotify/SpotifyStore.h"
#include "store/TonewickApp.h"
#include "ui/MainWindow.h"
#include "ui/Tray/MenuBarExtra.h"
#include "ui/Settings/SettingsWindow.h"
#include "ui/UiLogging.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace tw {

AppShell::AppShell(TonewickApp &app, std::function<bool()> trayAvailable, QObject *parent)
    : QObject(parent),
      app_(app),
      main_(std::make_unique<MainWindow>(app.store(), app.spotify())),
      settings_(std::make_unique<SettingsWindow>(app.store(), app.api(), app.spotify())),
      extra_(std::make_unique<MenuBarExtra>(app.store(), app.api()))
{
    main_->setQuitOnClose([tray = std::move(trayAvailable)] { return !tray(); });
    connect(main_.get(), &MainWindow::settingsRequested, this, &AppShell::showSettings);
    connect(main_.get(), &MainWindow::quitRequested, this, &AppShell::quitRequested);
    connect(extra_.get(), &MenuBarExtra::openMainWindowRequested, this, &AppShell::showMainWindow);
    connect(extra_.get(), &MenuBarExtra::settingsRequested, this, &AppShell::showSettings);
    connect(extra_.get(), &MenuBarExtra::quitRequested, this, &AppShell::quitRequested);
    qApp->installEventFilter(this);
}

bool AppShell::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        QAction *quit = &main_->quitAction();
        // Menus would list the action as an entry; the main window has it in its menu bar.
        if (window->isWindow() && !qobject_cast<QMenu *>(window) && window != main_.get()
            && !window->actions().contains(quit))
            window->addAction(quit);
    }
    return QObject::eventFilter(watched, event);
}

AppShell::~AppShell() = default;

void AppShell::start(const QStringList &arguments)
{
    // Shown while no tray is there, the icon appears once one is.
    extra_->showIcon();
    handleLaunchArguments(arguments);
}

void AppShell::showMainWindow()
{
    main_->show();
    main_->raise();
    main_->activateWindow();
}

void AppShell::showSettings()
{
    settings_->present();
}

void AppShell::handleLaunchArguments(const QStringList &arguments)
{
    // A launch that carries only a link (the browser handing back a sign-in) brings up the
    // window that started the sign-in, the settings, in front; every other launch shows the
    // main window first.
    const bool onlyLink = arguments.size() == 1 && isLaunchLink(arguments.first());
    if (!onlyLink)
        showMainWindow();
    for (const QString &argument : arguments) {
        if (argument == QLatin1String(kSettingsArgument)) {
            showSettings();
        } else if (argument == QLatin1String(kSpotifyArgument)) {
            app_.spotify().openBrowser();
        } else if (isLaunchLink(argument)) {
            const std::optional<QUrl> url = launchLinkUrl(argument);
            if (!url)
                qCWarning(lcUi, "Ignored a malformed tonewick: link.");
            const bool signIn = url && app_.openLink(*url);
            if (url)
                Q_EMIT urlReceived(*url);
            if (signIn)
                showSettings();
            else if (onlyLink)
                showMainWindow();
        } else if (!argument.startsWith(QLatin1Char('-'))) {
            // Launch switches (--mock and the like) are read at start-up; anything else is
            // not for us.
            qCInfo(lcUi, "Ignored a launch argument that is neither a switch nor a tonewick: link.");
        }
    }
}

} // namespace tw
