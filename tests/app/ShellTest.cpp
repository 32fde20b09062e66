// The windows: the main window's size, menu commands and close behaviour, launch arguments,
// the settings window and the tray panel's placement; the main window grabbed to a PNG.
#include "PrivateXdgDirs.h"

#include "spotify/SpotifyStore.h"
#include "store/AppSettings.h"
#include "store/TonewickApp.h"
#include "tests/support/Await.h"
#include "tests/support/QtPrinters.h"
#include "ui/AppShell.h"
#include "ui/ContentView.h"
#include "ui/SpotifyBrowser/SpotifyBrowserSheet.h"
#include "ui/Faceplate/Faceplate.h"
#include "ui/Faceplate/VolumeSection.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/MainWindow.h"
#include "ui/Tray/MenuBarExtra.h"
#include "ui/Tray/MenuBarView.h"
#include "receiver/DiscoveredReceiver.h"
#include "ui/Settings/APISettingsSection.h"
#include "ui/Settings/ReceiverDiscoverySection.h"
#include "ui/Settings/SettingsView.h"
#include "ui/Settings/SettingsWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaEnum>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;

namespace {
LaunchOptions mockTestRun()
{
    LaunchOptions launch;
    launch.mock = true;
    launch.isRunningTests = true;
    return launch;
}
} // namespace

class ShellTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // As the program does at its end: the store's cancelled work unwinds on the loop.
        owned_.reset();
        test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    }

    test::PrivateXdgDirs dirs_;
    std::unique_ptr<TonewickApp> owned_ = std::make_unique<TonewickApp>(mockTestRun());
    TonewickApp &app_ = *owned_;
};

TEST_F(ShellTest, MainWindowHasItsTitleSizeAndMinimum)
{
    AppShell shell(app_, fixedTray(false));
    shell.start({});
    MainWindow &window = shell.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The title is the zone being controlled; before the receiver answers, its plain name.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Main"));
    EXPECT_EQ(window.size(), QSize(1152, 768));
    // It cannot be made smaller than its content.
    const QSize minimum = window.minimumSizeHint();
    EXPECT_GE(minimum.width(), ContentView::kMinimumSize.width());
    EXPECT_GE(minimum.height(), ContentView::kMinimumSize.height());
    window.resize(100, 100);
    QCoreApplication::processEvents();
    EXPECT_GE(window.width(), ContentView::kMinimumSize.width());

    // The Spotify browser is a window of its own, of a fixed size.
    ContentView &content = window.content();
    app_.spotify().openBrowser();
    window.resize(100, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(content.spotifySheet().size(), QSize(940, 640));
}

TEST_F(ShellTest, MainWindowGrabIsAPaintedFaceplate)
{
    AppShell shell(app_, fixedTray(false));
    shell.start({});
    MainWindow &window = shell.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("main-window.png"));
    ASSERT_TRUE(window.grab().save(path, "PNG"));
    if (qEnvironmentVariableIsSet("TONEWICK_KEEP_GRAB"))
        window.grab().save(qEnvironmentVariable("TONEWICK_KEEP_GRAB"), "PNG");
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(1152, 768) * window.devicePixelRatio());
    QSet<QRgb> colours;
    qint64 bright = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QRgb pixel = image.pixel(x, y);
            colours.insert(pixel);
            if (qGray(pixel) > 120)
                ++bright;
        }
    // The brushed metal gives many shades; the lettering gives bright pixels.
    EXPECT_GT(colours.size(), 50);
    EXPECT_GT(bright, 100);
    // The background is dark metal, not the default window grey.
    EXPECT_LT(qGray(image.pixel(5, image.height() - 5)), 60);
}

TEST_F(ShellTest, FrontPanelToggleIsBoundToTheSetting)
{
    AppShell shell(app_, fixedTray(false));
    shell.start({});
    MainWindow &window = shell.mainWindow();
    QAction &toggle = window.frontPanelAction();
    EXPECT_EQ(toggle.shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    EXPECT_FALSE(toggle.isChecked());

    toggle.trigger();
    EXPECT_TRUE(app_.settings().frontPanelDisplay());
    EXPECT_TRUE(QSettings(app_.settings().defaults().fileName(), QSettings::IniFormat)
                    .value("frontPanelDisplay")
                    .toBool());

    // A change made elsewhere (the settings window) moves the check mark.
    shell.settingsWindow().view().frontPanelBox().setChecked(false);
    EXPECT_FALSE(app_.settings().frontPanelDisplay());
    EXPECT_FALSE(toggle.isChecked());
    app_.settings().setFrontPanelDisplay(true);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(shell.settingsWindow().view().frontPanelBox().isChecked());

    // The keyboard shortcut flips it back.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(app_.settings().frontPanelDisplay());
}

TEST_F(ShellTest, MenuCommandsOpenSpotifyAndSettings)
{
    AppShell shell(app_, fixedTray(false));
    shell.start({});
    MainWindow &window = shell.mainWindow();
    EXPECT_EQ(window.spotifyAction().text(), QStringLiteral("Spotify…"));
    EXPECT_EQ(window.spotifyAction().shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_EQ(window.settingsAction().shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(window.quitAction().shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    EXPECT_FALSE(window.content().spotifySheet().isVisible());
    window.spotifyAction().trigger();
    EXPECT_TRUE(app_.spotify().browserShown());
    EXPECT_TRUE(window.content().spotifySheet().isVisible());
    // Signed in to the fixture service, the browser loads the playlists, devices and what plays.
    const SpotifyStore &spotify = app_.spotify();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !spotify.playlists().isEmpty() && !spotify.devices().isEmpty() && spotify.nowPlaying();
    }));

    window.settingsAction().trigger();
    EXPECT_TRUE(shell.settingsWindow().isVisible());
    EXPECT_EQ(shell.settingsWindow().view().apiSection().statusLabel().text(), QStringLiteral("API off"));

    QSignalSpy quit(&shell, &AppShell::quitRequested);
    window.quitAction().trigger();
    EXPECT_EQ(quit.count(), 1);
}

// Ctrl+, opens the settings with the focus on its first control, which a screen reader names,
// never on the unnamed scrolling frame around the form; opened again it keeps the user's focus.
TEST_F(ShellTest, SettingsOpenWithTheFocusOnTheFirstControl)
{
    AppShell shell(app_, fixedTray(false));
    shell.start({});
    MainWindow &window = shell.mainWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindow &settings = shell.settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    QLineEdit &address = settings.view().receiverSection().addressField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &address; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
              QStringLiteral("IP address"));
    // Tab goes round the form's controls only: every one it reaches has a name.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).isEmpty())
            << focused->metaObject()->className();
    }

    settings.view().frontPanelBox().setFocus(Qt::TabFocusReason);
    window.settingsAction().trigger();
    EXPECT_EQ(QApplication::focusWidget(), &settings.view().frontPanelBox());
}

// Quit works from every window at any time: Ctrl+Q in the main window while the Spotify sheet
// is up (the sheet holds the faceplate, not the menu bar), in the sheet and in the settings
// window (the tray panel has its own Quit button). Escape and Ctrl+W close the settings.
TEST_F(ShellTest, QuitWorksFromEveryWindowAtAnyTime)
{
    AppShell shell(app_, fixedTray(true));
    shell.start({});
    MainWindow &window = shell.mainWindow();
    window.spotifyAction().trigger();
    SpotifyBrowserSheet &sheet = window.content().spotifySheet();
    ASSERT_TRUE(sheet.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(window.content().canvas().isEnabled()) << "the sheet holds the faceplate";
    shell.showSettings();
    shell.menuBarExtra().openPanel(QRect(900, 0, 24, 24));

    QSignalSpy quit(&shell, &AppShell::quitRequested);
    const std::pair<const char *, QWidget *> windows[] = {
        {"main window under the Spotify sheet", &window},
        {"Spotify sheet", &sheet},
        {"settings window", &shell.settingsWindow()},
    };
    int expected = 0;
    for (const auto &[what, w] : windows) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << what;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(quit.count(), ++expected) << what;
    }

    sheet.reject();
    EXPECT_TRUE(window.content().canvas().isEnabled());
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        shell.showSettings();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shell.settingsWindow()));
        QTest::keySequence(&shell.settingsWindow(), keys);
        EXPECT_FALSE(shell.settingsWindow().isVisible()) << keys.toString().toStdString();
    }
}

// The controls a screen reader meets in a window (shown ones, closed menus left out) that it
// could only read by their role: no name.
QStringList unnamedControls(QWidget &window)
{
    static const QSet<QAccessible::Role> controls{
        QAccessible::PushButton, QAccessible::CheckBox,  QAccessible::RadioButton,  QAccessible::ButtonMenu,
        QAccessible::Slider,     QAccessible::Dial,      QAccessible::SpinBox,      QAccessible::ScrollBar,
        QAccessible::ComboBox,   QAccessible::EditableText, QAccessible::MenuItem};
    QStringList unnamed;
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (!node || node->state().invisible)
            return;
        if (controls.contains(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role()))
                           + QLatin1Char(' ') + (node->object() ? node->object()->objectName() : QString());
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    return unnamed;
}

TEST_F(ShellTest, EveryControlOfEveryWindowHasAName)
{
    AppShell shell(app_, fixedTray(true));
    shell.start({});
    test::await(app_.store().start());
    ASSERT_TRUE(app_.store().connection().isConnected());
    shell.mainWindow().spotifyAction().trigger();
    const SpotifyStore &spotify = app_.spotify();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spotify.playlists().isEmpty() && spotify.nowPlaying(); }));
    shell.showSettings();
    shell.menuBarExtra().openPanel(QRect(900, 0, 24, 24));

    const std::pair<const char *, QWidget *> windows[] = {
        {"main window with the Spotify browser", &shell.mainWindow()},
        {"settings window", &shell.settingsWindow()},
        {"tray panel", &shell.menuBarExtra().panel()},
    };
    for (const auto &[what, window] : windows) {
        ASSERT_TRUE(window->isVisible()) << what;
        EXPECT_EQ(unnamedControls(*window), QStringList()) << what;
    }
}

TEST_F(ShellTest, LaunchArgumentsShowWindowsAndPassLinksOn)
{
    AppShell shell(app_, fixedTray(false));
    QSignalSpy links(&shell, &AppShell::urlReceived);
    shell.handleLaunchArguments({});
    EXPECT_TRUE(shell.mainWindow().isVisible());
    EXPECT_FALSE(shell.settingsWindow().isVisible());

    shell.mainWindow().hide();
    shell.handleLaunchArguments({QStringLiteral("--settings")});
    EXPECT_TRUE(shell.mainWindow().isVisible());
    EXPECT_TRUE(shell.settingsWindow().isVisible());

    shell.handleLaunchArguments({QStringLiteral("--spotify")});
    EXPECT_TRUE(app_.spotify().browserShown());

    const QString link = QStringLiteral("tonewick://spotify-callback?code=abc&state=xyz");
    shell.handleLaunchArguments({link});
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl(link));

    // Malformed links, other schemes and unknown switches go nowhere.
    shell.handleLaunchArguments({QStringLiteral("tonewick://a b%zz"), QStringLiteral("https://example.com"),
                                 QStringLiteral("--bogus")});
    EXPECT_EQ(links.count(), 1);
}

TEST_F(ShellTest, ClosingTheMainWindowQuitsOnlyWithoutATray)
{
    {
        AppShell shell(app_, fixedTray(false));
        shell.start({});
        QSignalSpy quit(&shell, &AppShell::quitRequested);
        shell.mainWindow().close();
        EXPECT_EQ(quit.count(), 1);
    }
    {
        AppShell shell(app_, fixedTray(true));
        shell.start({});
        QSignalSpy quit(&shell, &AppShell::quitRequested);
        shell.mainWindow().close();
        EXPECT_EQ(quit.count(), 0);
        EXPECT_FALSE(shell.mainWindow().isVisible());
        // The tray's panel brings it back.
        Q_EMIT shell.menuBarExtra().view().openMainWindowRequested();
        EXPECT_TRUE(shell.mainWindow().isVisible());
    }
    {
        // The tray is asked at each close: one that turns up after start-up (a panel that
        // starts after Tonewick at login) keeps Tonewick running; one that goes away does not.
        bool tray = false;
        AppShell shell(app_, [&tray] { return tray; });
        shell.start({});
        QSignalSpy quit(&shell, &AppShell::quitRequested);
        tray = true;
        shell.mainWindow().close();
        EXPECT_EQ(quit.count(), 0);
        shell.showMainWindow();
        tray = false;
        shell.mainWindow().close();
        EXPECT_EQ(quit.count(), 1);
    }
}

TEST_F(ShellTest, TrayPanelShowsTheStoreAndDoesNotStartItInATestRun)
{
    MenuBarExtra extra(app_.store(), app_.api());
    extra.openPanel(QRect(900, 0, 24, 24));
    EXPECT_TRUE(extra.panel().isVisible());
    EXPECT_TRUE(extra.panel().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(extra.panel().windowType(), Qt::Tool); // a popup would be missing from the accessibility tree
    EXPECT_EQ(extra.panel().windowTitle(), QStringLiteral("Tonewick Panel"));
    EXPECT_EQ(extra.view().startRuns(), 0);
    EXPECT_EQ(extra.view().state().statusLine, app_.store().statusLine());
    EXPECT_EQ(extra.view().apiText(), QStringLiteral("API off"));
    extra.togglePanel();
    EXPECT_FALSE(extra.panel().isVisible());
    extra.togglePanel();
    ASSERT_TRUE(extra.panel().isVisible());
    QTest::keyClick(&extra.view(), Qt::Key_Escape);
    EXPECT_FALSE(extra.panel().isVisible());
}

TEST_F(ShellTest, WindowsFollowTheStoreLive)
{
    AppShell shell(app_, fixedTray(true));
    shell.start({});
    shell.showSettings();
    shell.menuBarExtra().openPanel(QRect(900, 0, 24, 24));
    test::await(app_.store().start());
    ASSERT_TRUE(app_.store().connection().isConnected());

    const auto mainVolume = [&] {
        return shell.mainWindow().content().faceplate().volumeSection().state().readoutNumber();
    };
    const auto panelVolume = [&] {
        const auto &volume = shell.menuBarExtra().view().state().volume;
        return volume ? volume->readout : QString();
    };
    ASSERT_TRUE(test::waitUntil([&] { return mainVolume() == QStringLiteral("-32.5"); }))
        << mainVolume().toStdString();
    EXPECT_EQ(shell.mainWindow().windowTitle(), app_.store().zoneTitle());
    EXPECT_TRUE(test::waitUntil([&] { return panelVolume() == QStringLiteral("-32.5 dB"); }));

    app_.store().setVolume(-40.0);
    EXPECT_TRUE(test::waitUntil([&] { return mainVolume() == QStringLiteral("-40.0"); }))
        << mainVolume().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return panelVolume() == QStringLiteral("-40.0 dB"); }));
}

TEST_F(ShellTest, SettingsChooseAReceiverByScanOrAddress)
{
    SettingsWindow window(app_.store(), app_.api(), app_.spotify());
    window.present();
    ReceiverDiscoverySection &section = window.view().receiverSection();
    EXPECT_TRUE(section.receiverButtons().isEmpty());
    const QString savedHost = app_.settings().host();

    // The fixture discovery of a mock launch finds two receivers; with an address saved, the
    // search only lists them.
    section.findButton().click();
    ASSERT_TRUE(test::waitUntil([&] { return section.receiverButtons().size() == 2; }));
    EXPECT_EQ(section.receiverButtons()[0]->accessibleName(), QStringLiteral("Select Den · RX-A2A · 192.168.77.20"));
    EXPECT_EQ(section.messageLabel().text(), QStringLiteral("Choose a receiver below."));
    EXPECT_EQ(app_.settings().host(), savedHost);

    section.receiverButtons()[1]->click();
    EXPECT_EQ(app_.settings().host(), QStringLiteral("192.168.77.21"));
    EXPECT_EQ(app_.settings().deviceID(), QStringLiteral("mock-living"));
    ASSERT_TRUE(test::waitUntil([&] { return section.receiverButtons().size() == 2; }));
    EXPECT_TRUE(section.receiverButtons()[1]->isChecked());
    EXPECT_FALSE(section.receiverButtons()[0]->isChecked());
    EXPECT_EQ(section.addressField().text(), QStringLiteral("192.168.77.21"));

    // A typed address is trimmed and replaces the chosen one; a blank one cannot be sent.
    section.addressField().setText(QStringLiteral("  10.0.0.5:8080 \n"));
    section.connectButton().click();
    EXPECT_EQ(app_.settings().host(), QStringLiteral("10.0.0.5:8080"));
    EXPECT_EQ(app_.settings().deviceID(), std::nullopt);
    EXPECT_EQ(section.addressField().text(), QStringLiteral("10.0.0.5:8080"));
    ASSERT_TRUE(test::waitUntil([&] { return !section.receiverButtons()[1]->isChecked(); }));
    section.addressField().setText(QStringLiteral("   "));
    EXPECT_FALSE(section.connectButton().isEnabled());
    Q_EMIT section.addressField().returnPressed();
    EXPECT_EQ(app_.settings().host(), QStringLiteral("10.0.0.5:8080"));

    // An address the receiver client refuses shows its error and leaves the saved one.
    for (const QString &bad : {QStringLiteral("not a host!"), QStringLiteral("http://192.168.1.9/")}) {
        section.addressField().setText(bad);
        section.connectButton().click();
        EXPECT_EQ(app_.settings().host(), QStringLiteral("10.0.0.5:8080")) << bad.toStdString();
        EXPECT_TRUE(section.refusalLabel().isVisibleTo(&section));
        EXPECT_EQ(section.refusalLabel().text(),
                  QStringLiteral("“") + bad + QStringLiteral("” is not a valid receiver address."));
    }
    section.addressField().setText(QStringLiteral("10.0.0.6"));
    section.connectButton().click();
    EXPECT_EQ(app_.settings().host(), QStringLiteral("10.0.0.6"));
    EXPECT_FALSE(section.refusalLabel().isVisibleTo(&section));
}

TEST(ReceiverRows, NamesModelAndAddressAsPlainText)
{
    DiscoveredReceiver receiver;
    receiver.name = QStringLiteral("<b>Den</b> & Co");
    receiver.model = QStringLiteral("RX-V685");
    receiver.host = QStringLiteral("192.168.1.20");
    EXPECT_EQ(receiverRowText(receiver), QStringLiteral("<b>Den</b> & Co · RX-V685 · 192.168.1.20"));
}

TEST(MenuBarExtraPlacement, PanelSitsNextToTheIconInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(340, 300);
    struct Case {
        QRect icon;
        QPoint topLeft;
    };
    const Case cases[] = {
        {{1000, 0, 24, 24}, {841, 28}},    // top bar: below, centred
        {{1890, 0, 24, 24}, {1580, 28}},   // right edge: pushed left
        {{1000, 1056, 24, 24}, {841, 752}}, // bottom panel: above
        {{0, 1056, 24, 24}, {0, 752}},     // bottom-left corner
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuBarExtra::panelGeometry(c.icon, panel, screen).topLeft(), c.topLeft) << c.icon.x();
}
