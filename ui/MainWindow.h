#pragma once
// The main window "Tonewick": the content view, the menu commands, and the start-up task that
// starts the receiver store each time the window is shown (never in a test run).
#include <QMainWindow>

#include <functional>

class QAction;

namespace tw {

class AppSettings;
class ContentView;
class ReceiverStore;
class SpotifyStore;
class StoreStartTask;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1152, 768};

    MainWindow(ReceiverStore &store, SpotifyStore &spotify, QWidget *parent = nullptr);

    ContentView &content() const { return *content_; }
    QAction &frontPanelAction() const { return *frontPanel_; }
    QAction &spotifyAction() const { return *spotify_; }
    QAction &settingsAction() const { return *settings_; }
    QAction &quitAction() const { return *quit_; }

    // How many times the start-up task has started the store (for tests and diagnostics).
    int startRuns() const;
    // Asked when the window closes: whether that ends the application (no tray to keep it
    // alive in).
    void setQuitOnClose(std::function<bool()> quit) { quitOnClose_ = std::move(quit); }

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();

    ReceiverStore &store_;
    SpotifyStore &spotifyStore_;
    ContentView *content_;
    QAction *frontPanel_ = nullptr;
    QAction *spotify_ = nullptr;
    QAction *settings_ = nullptr;
    QAction *quit_ = nullptr;
    StoreStartTask *startTask_;
    std::function<bool()> quitOnClose_;
};

} // namespace tw
