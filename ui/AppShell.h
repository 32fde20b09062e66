#pragma once
// The application's windows: the main window, the settings window and the tray's menu-bar
// panel, over the objects TonewickApp built. It also carries out what a launch asks for
// (its own, or one handed over by a later launch), and gives every window the Quit command.
#include "store/LaunchCommandLine.h"
#include "store/LaunchOptions.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace tw {

class MainWindow;
class MenuBarExtra;
class SettingsWindow;
class TonewickApp;

// A desktop whose tray is there, or not, for good.
inline std::function<bool()> fixedTray(bool available)
{
    return [available] { return available; };
}

class AppShell : public QObject {
    Q_OBJECT
public:
    // trayAvailable: whether the desktop offers a tray now. It is asked each time the main
    // window closes: without a tray closing it quits. A tray that turns up later (a panel
    // that starts after Tonewick at login) shows the icon and keeps Tonewick in it.
    // (No overload takes a bool: a function pointer would silently turn into `true`.)
    AppShell(TonewickApp &app, std::function<bool()> trayAvailable, QObject *parent = nullptr);
    ~AppShell() override;

    MainWindow &mainWindow() const { return *main_; }
    SettingsWindow &settingsWindow() const { return *settings_; }
    MenuBarExtra &menuBarExtra() const { return *extra_; }

    // Shows the windows of a launch: the main window, and what the arguments ask for.
    void start(const QStringList &arguments);
    // A later launch's arguments (program name not included): show the main window, and
    // carry out a tonewick:// link or a window switch. A sign-in's callback link alone brings
    // up the settings, where the sign-in was started, instead.
    void handleLaunchArguments(const QStringList &arguments);

    void showMainWindow();
    void showSettings();

protected:
    // Every window the application shows takes the main window's Quit (Ctrl+Q), so quitting
    // works from whichever window is in front, sheets and dialogs included.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // A tonewick:// link reached the application, after the Spotify sign-in was offered it.
    void urlReceived(const QUrl &url);
    void quitRequested();

private:
    TonewickApp &app_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<SettingsWindow> settings_;
    std::unique_ptr<MenuBarExtra> extra_;
};

} // namespace tw
