// Start-up: the order objects are built in, the settings domains, the Spotify service choice
// and the test-run rules (no API settings applied, no store start).
#include "PrivateXdgDirs.h"

#include "automation/APIController.h"
#include "macaudio/MacAudioForwarder.h"
#include "spotify/MockSpotifyService.h"
#include "spotify/KeychainSpotifyTokenStore.h"
#include "spotify/SpotifyStore.h"
#include "spotify/SpotifyWebService.h"
#include "store/AppSettings.h"
#include "store/SpotifyServiceFactory.h"
#include "store/TonewickApp.h"
#include "tests/support/Await.h"
#include "tests/support/SubprocessTest.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "ui/Tray/MenuBarExtra.h"
#include "ui/Tray/MenuBarView.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace tw;

namespace {
LaunchOptions testRun(bool mock)
{
    LaunchOptions launch;
    launch.mock = mock;
    launch.isRunningTests = true;
    return launch;
}

void processEventsFor(int ms)
{
    test::waitUntil([] { return false; }, std::chrono::milliseconds(ms));
}
} // namespace

class StartupTest : public ::testing::Test {
protected:
    test::PrivateXdgDirs dirs_;
};

TEST_F(StartupTest, TestRunBuildsInOrderAndStartsNothing)
{
    TonewickApp app(testRun(false));
    EXPECT_FALSE(app.applyScheduled());
    EXPECT_EQ(APIController::shared(), &app.api());
    // The standard domain, under the private config folder.
    EXPECT_EQ(app.settings().defaults().fileName(), dirs_.configHome() + "/plomet/Tonewick.conf");
    EXPECT_EQ(&app.standardDefaults(), &app.settings().defaults());
    // A test run gets the fixture Spotify service, signed out.
    auto *mock = dynamic_cast<MockSpotifyService *>(&app.spotifyService());
    ASSERT_NE(mock, nullptr);
    EXPECT_FALSE(mock->isSignedIn());
    EXPECT_FALSE(app.spotify().isSignedIn());

    // Showing the windows of a test run does not start the receiver store.
    AppShell shell(app, fixedTray(false));
    shell.start({});
    processEventsFor(200);
    EXPECT_TRUE(shell.mainWindow().isVisible());
    EXPECT_EQ(shell.mainWindow().startRuns(), 0);
    EXPECT_EQ(app.store().connection(), ConnectionState::idle());
    EXPECT_EQ(app.api().state(), APIController::State::off());
}

TEST_F(StartupTest, MockLaunchKeepsSettingsInTheMockSuiteAndTheApiInTheStandardOne)
{
    TonewickApp app(testRun(true));
    const QString mockFile = dirs_.configHome() + "/plomet/TonewickMock.conf";
    const QString standardFile = dirs_.configHome() + "/plomet/Tonewick.conf";
    EXPECT_EQ(app.settings().defaults().fileName(), mockFile);
    EXPECT_EQ(app.standardDefaults().fileName(), standardFile);

    app.settings().setFrontPanelDisplay(true);
    EXPECT_TRUE(QSettings(mockFile, QSettings::IniFormat).value("frontPanelDisplay").toBool());
    EXPECT_FALSE(QSettings(standardFile, QSettings::IniFormat).contains("frontPanelDisplay"));

    // The fixture service, signed in, naming the store's receiver.
    auto *mock = dynamic_cast<MockSpotifyService *>(&app.spotifyService());
    ASSERT_NE(mock, nullptr);
    EXPECT_TRUE(mock->isSignedIn());
    EXPECT_TRUE(app.spotify().isSignedIn());
    EXPECT_EQ(app.spotify().userName(), QStringLiteral("Mock Listener"));
    EXPECT_EQ(mock->receiverName(), app.store().networkName());
}

TEST_F(StartupTest, MockLaunchOutsideATestRunAppliesTheApiAndConnectsWhenShown)
{
    LaunchOptions launch;
    launch.mock = true;
    auto owned = std::make_unique<TonewickApp>(launch);
    TonewickApp &app = *owned;
    EXPECT_TRUE(app.applyScheduled());

    auto ownedShell = std::make_unique<AppShell>(app, fixedTray(false));
    AppShell &shell = *ownedShell;
    shell.start({});
    EXPECT_TRUE(test::waitUntil([&] { return app.store().connection().isConnected(); }));
    EXPECT_EQ(shell.mainWindow().startRuns(), 1);
    EXPECT_EQ(app.store().statusLine(), QStringLiteral("MOCK DATA  \u00b7  Live \u00b7 polling"));
    // No API server unless the user enabled it.
    EXPECT_EQ(app.api().state(), APIController::State::off());

    // Hiding and showing the window again runs the start-up task again.
    shell.mainWindow().hide();
    shell.showMainWindow();
    EXPECT_TRUE(test::waitUntil([&] { return shell.mainWindow().startRuns() == 2; }));

    // Shut down as the program does: the store's cancelled work unwinds on the event loop.
    ownedShell.reset();
    owned.reset();
    processEventsFor(100);
}

// A fixture launch with a sending scenario, on a computer where no receiver was ever set up:
// sending starts against the fixture receiver, and nothing is written to the settings for it.
TEST_F(StartupTest, MockAirPlayScenarioSendsOnAFreshComputerAndWritesNoSettings)
{
    LaunchOptions launch;
    launch.mock = true;
    launch.mockAirPlay = QStringLiteral("ok");
    auto owned = std::make_unique<TonewickApp>(launch);
    TonewickApp &app = *owned;
    auto ownedShell = std::make_unique<AppShell>(app, fixedTray(false));
    ownedShell->start({});
    ASSERT_TRUE(test::waitUntil([&] { return app.store().connection().isConnected(); }));
    ASSERT_TRUE(app.settings().host().isEmpty());

    const QString mockFile = dirs_.configHome() + "/plomet/TonewickMock.conf";
    const auto contents = [&] {
        QFile file(mockFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();

    MacAudioForwarder &forwarder = app.store().macAudio();
    app.store().startMacAudio();
    EXPECT_TRUE(test::waitUntil([&] { return forwarder.state() == MacAudioForwarder::State::streaming(); }))
        << forwarder.state().text.toStdString();
    EXPECT_EQ(app.store().macAudioHost(), QStringLiteral("mock"));

    EXPECT_EQ(contents(), before);
    EXPECT_FALSE(QSettings(mockFile, QSettings::IniFormat).contains("receiverHost"));
    EXPECT_TRUE(app.settings().host().isEmpty());

    forwarder.stop(std::nullopt, true);
    ownedShell.reset();
    owned.reset();
    processEventsFor(100);
}

TEST_F(StartupTest, TrayPanelStartsAnIdleStoreOnly)
{
    LaunchOptions launch;
    launch.mock = true;
    auto owned = std::make_unique<TonewickApp>(launch);
    TonewickApp &app = *owned;
    {
        MenuBarExtra extra(app.store(), app.api());
        extra.openPanel(QRect(900, 0, 24, 24));
        EXPECT_TRUE(test::waitUntil([&] { return app.store().connection().isConnected(); }));
        EXPECT_EQ(extra.view().startRuns(), 1);
        // Shown again over a connected store, it leaves the store alone.
        extra.togglePanel();
        extra.openPanel(QRect(900, 0, 24, 24));
        processEventsFor(50);
        EXPECT_EQ(extra.view().startRuns(), 1);
    }
    owned.reset();
    processEventsFor(100);
}

TEST_F(StartupTest, FatalStopsCarryTheirMessages)
{
    {
        TonewickApp::Seams seams;
        seams.makeAPI = [](ReceiverStore &, SettingsFile &) -> std::unique_ptr<APIController> {
            throw std::runtime_error("The data folder is not writable.");
        };
        try {
            TonewickApp app(testRun(false), seams);
            FAIL() << "start-up went on without an API controller";
        } catch (const StartupFailure &failure) {
            EXPECT_EQ(failure.message(),
                      QStringLiteral("Could not set up the API's scene store: The data folder is not writable."));
        }
    }
    {
        TonewickApp::Seams seams;
        seams.openDomain = [](const QString &, QString *error) {
            *error = QStringLiteral("/x/TonewickMock.conf is a FIFO, not a regular file");
            return std::unique_ptr<SettingsFile>();
        };
        try {
            TonewickApp app(testRun(true), seams);
            FAIL() << "start-up went on without its settings";
        } catch (const StartupFailure &failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("Could not open the settings suite \"TonewickMock\": "
                                                        "/x/TonewickMock.conf is a FIFO, not a regular file."));
        }
    }
    // A failed start-up leaves no controller published.
    EXPECT_EQ(APIController::shared(), nullptr);
}

TEST(SpotifyServiceFactory, WebServiceOutsideMockAndTestRuns)
{
    // The web service reads its sign-in from the keychain: never from the user's own.
    if (!test::insideSubprocess("TONEWICK_TEST_NO_SECRET_SERVICE"))
        return test::rerunInside(QStringLiteral("without-secret-service.sh"), "TONEWICK_TEST_NO_SECRET_SERVICE");
    test::PrivateXdgDirs dirs;
    TonewickApp app(testRun(false));
    LaunchOptions plain;
    auto service = makeSpotifyService(plain, app.store());
    auto *web = dynamic_cast<SpotifyWebService *>(service.get());
    ASSERT_NE(web, nullptr);
    EXPECT_FALSE(web->isSignedIn());
    auto *keychain = dynamic_cast<KeychainSpotifyTokenStore *>(&web->auth().store());
    ASSERT_NE(keychain, nullptr);
    EXPECT_EQ(keychain->service(), QStringLiteral("com.plomet.Tonewick.spotify"));
    EXPECT_EQ(keychain->account(), QStringLiteral("tokens"));
    // Pointed at a loopback stand-in, the sign-in is kept apart from a real one.
    qputenv(kSpotifyAccountsURLVariable, "http://127.0.0.1:9");
    auto standIn = std::dynamic_pointer_cast<SpotifyWebService>(makeSpotifyService(plain, app.store()));
    qunsetenv(kSpotifyAccountsURLVariable);
    ASSERT_TRUE(standIn);
    EXPECT_EQ(dynamic_cast<KeychainSpotifyTokenStore &>(standIn->auth().store()).account(), QStringLiteral("tokens-test"));

    // The fixture service holds the store weakly.
    auto mock = std::dynamic_pointer_cast<MockSpotifyService>(makeSpotifyService(testRun(true), app.store()));
    ASSERT_TRUE(mock);
    {
        AppSettings settings(app.settings().defaults());
        auto store = std::make_unique<ReceiverStore>(settings, testRun(true));
        auto orphan = std::dynamic_pointer_cast<MockSpotifyService>(makeSpotifyService(testRun(true), *store));
        store.reset();
        EXPECT_EQ(orphan->receiverName(), std::nullopt);
    }
}
