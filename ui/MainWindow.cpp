/*
 * Assembles the application's main window around the content view and connects the menu commands
 * to the settings, the Spotify store and the window's own signals. Opening settings and quitting
 * are only requested by signal; whoever owns the window carries them out. Showing the window
 * launches the start-up task, and closing it may ask for the application to end.
 */
#include "ui/MainWindow.h"

#include "spotify/SpotifyStore.h"
#include "store/AppSettings.h"
#include "store/ReceiverStore.h"
#include "ui/ContentView.h"
#include "ui/Settings/SetupSheet.h"
#include "ui/StoreStartTask.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QShowEvent>

namespace tw {

MainWindow::MainWindow(ReceiverStore &store, SpotifyStore &spotify, QWidget *parent)
    : QMainWindow(parent),
      store_(store),
      spotifyStore_(spotify),
      content_(new ContentView(store, spotify, this)),
      startTask_(new StoreStartTask(store, QStringLiteral("main window start-up"), this))
{
    setObjectName(QStringLiteral("main"));
    // The title follows the zone being controlled ("Tonewick" while there is none).
    setWindowTitle(content_->title());
    connect(content_, &ContentView::titleChanged, this, &QWidget::setWindowTitle);
    setCentralWidget(content_);
    buildMenus();
    resize(kDefaultSize);
}

// Runs from the constructor after content_ exists, since it connects to the content view and its
// setup sheet. The action accessors dereference pointers that are null until this has run.
void MainWindow::buildMenus()
{
    AppSettings &settings = store_.settings();

    QMenu *app = menuBar()->addMenu(QStringLiteral("Tonewick"));
    settings_ = app->addAction(QStringLiteral("Settings…"));
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The menu roles let macOS move Settings and Quit into the application menu, whatever menu
    // they were added to.
    settings_->setMenuRole(QAction::PreferencesRole);
    app->addSeparator();
    quit_ = app->addAction(QStringLiteral("Quit Tonewick"));
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setMenuRole(QAction::QuitRole);

    QMenu *view = menuBar()->addMenu(QStringLiteral("View"));
    frontPanel_ = view->addAction(QStringLiteral("Front-Panel Display"));
    frontPanel_->setCheckable(true);
    frontPanel_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    // The check mark is set before toggled is connected, so this initial state isn't written back.
    frontPanel_->setChecked(settings.frontPanelDisplay());
    spotify_ = view->addAction(QStringLiteral("Spotify…"));
    spotify_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

    // The toggle reads the setting and writes it back; the setting drives the check mark.
    connect(frontPanel_, &QAction::toggled, &settings, [&settings](bool on) {
        // The comparison ends the round trip: a click writes the setting, the setting's signal
        // calls setChecked with the state already shown, and Qt then emits no further toggled.
        if (settings.frontPanelDisplay() != on)
            settings.setFrontPanelDisplay(on);
    });
    connect(&settings, &AppSettings::frontPanelDisplayChanged, frontPanel_,
            [this, &settings] { frontPanel_->setChecked(settings.frontPanelDisplay()); });
    connect(spotify_, &QAction::triggered, &spotifyStore_, &SpotifyStore::openBrowser);
    connect(settings_, &QAction::triggered, this, &MainWindow::settingsRequested);
    connect(content_, &ContentView::settingsRequested, this, &MainWindow::settingsRequested);
    connect(quit_, &QAction::triggered, this, &MainWindow::quitRequested);
    // Quitting works while the setup sheet is up (the shell gives other windows the command).
    content_->setupSheet().addAction(quit_);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not launch the task again.
    if (!event->spontaneous())
        startTask_->launch();
}

int MainWindow::startRuns() const
{
    return startTask_->runs();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The base class handles the event first, so that isAccepted() below gives the final answer. A
    // refused close never asks to quit, and without a quitOnClose_ callback closing only closes
    // the window.
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && quitOnClose_ && quitOnClose_())
        Q_EMIT quitRequested();
}

} // namespace tw
