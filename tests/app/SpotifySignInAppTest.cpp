// The Spotify sign-in end to end through the application's own path, against the loopback
// stand-in of Spotify's servers and a real Secret Service, offline but for loopback:
// - start-up wiring with the origins taken from the environment, the single instance on the
//   session bus, and an xdg-open stand-in on PATH that follows the authorize redirect and opens
//   the callback link as a second `tonewick`, which hands it over;
// - tokens kept in the keychain under the stand-in's account, refreshed before expiry and after
//   a 401 (one refresh for every caller), short 429s waited out;
// - the real program restarted: signed in from the keychain, a stray callback changes nothing;
// - a refused refresh signs out and removes the item;
// - xdg-open without a browser: the settings offer the page's address, which signs in by hand.
#include "receiver/MockDiscovery.h"
#include "platform/Detached.h"
#include "platform/SingleInstance.h"
#include "platform/StandardPaths.h"
#include "spotify/KeychainSpotifyTokenStore.h"
#include "spotify/SpotifyOrigins.h"
#include "spotify/SpotifyServicing.h"
#include "spotify/SpotifyStore.h"
#include "store/AppSettings.h"
#include "store/TonewickApp.h"
#include "tests/fakes/FakeSpotify.h"
#include "tests/support/Await.h"
#include "tests/support/SecretTool.h"
#include "tests/support/SubprocessTest.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "ui/Settings/SettingsWindow.h"
#include "tests/support/PlantedLink.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

constexpr const char *kMarker = "TONEWICK_TEST_SPOTIFY_APP";
const QString kProgram = QStringLiteral(TONEWICK_BIN_DIR "/tonewick");
const QString kClientID = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kService = QString::fromLatin1(kSpotifyKeychainService);
const QString kStandInAccount = QString::fromLatin1(kSpotifyStandInKeychainAccount);

// What the desktop's xdg-open does for the sign-in page in a browser that signs straight in:
// follow the page's redirect, then open the tonewick: link, which launches Tonewick.
constexpr auto kXdgOpenStandIn = R"(#!/bin/sh
location=$(curl -s -o /dev/null -w '%{redirect_url}' "$1") || exit 1
[ -n "$location" ] || exit 1
exec "$TONEWICK_PROGRAM" "$location" >>"$TONEWICK_LAUNCH_LOG" 2>&1
)";

// What a browser does with the page when the user signs in: follow its redirect, then hand the
// tonewick: link to the desktop (the real xdg-open, which starts the scheme's handler; it
// looks for one only where a display is named).
constexpr auto kBrowserThroughTheDesktop = R"(#!/bin/sh
location=$(curl -s -o /dev/null -w '%{redirect_url}' "$1") || exit 1
[ -n "$location" ] || exit 1
DISPLAY=${DISPLAY:-:99} exec /usr/bin/xdg-open "$location" >>"$TONEWICK_LAUNCH_LOG" 2>&1
)";

// The xdg-open stand-in on PATH, and the environment of the program it starts.
void useBrowser(const QTemporaryDir &bin, const char *script, const FakeSpotify &spotify)
{
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(script);
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", bin.path().toUtf8() + ':' + qgetenv("PATH"));
    qputenv("TONEWICK_PROGRAM", kProgram.toUtf8());
    qputenv("TONEWICK_LAUNCH_LOG", bin.filePath(QStringLiteral("launches.log")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv(kSpotifyAccountsURLVariable, spotify.origin().toEncoded());
    qputenv(kSpotifyAPIURLVariable, spotify.origin().toEncoded());
}

// The stand-in of Spotify's servers, and a browser on PATH that signs in through it.
struct SignInWorld {
    FakeSpotify spotify{kClientID};
    QTemporaryDir bin;

    explicit SignInWorld(const char *browser)
    {
        EXPECT_TRUE(QFile::exists(kProgram)) << "build the tonewick target first";
        EXPECT_TRUE(spotify.listen());
        useBrowser(bin, browser, spotify);
    }
};

// The entry the desktop names as the tonewick: handler.
QString linkHandler()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/tonewick")});
    query.waitForFinished(10000);
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

QString storedSignIn()
{
    return lookupSecret(kService, kStandInAccount).output;
}

// The application as start-up builds it, with the windows and the single instance as main()
// wires them; the receiver store finds no receivers.
struct RunningApp {
    std::unique_ptr<TonewickApp> app;
    std::unique_ptr<AppShell> shell;
    std::unique_ptr<SingleInstance> instance;

    RunningApp()
    {
        TonewickApp::Seams seams;
        seams.storeOptions.discovery = std::make_shared<MockDiscovery>();
        // A link handler registered at sign-in starts the real program, not this test.
        seams.linkHandlerProgram = kProgram;
        app = std::make_unique<TonewickApp>(LaunchOptions(), seams);
        shell = std::make_unique<AppShell>(*app, fixedTray(false));
        instance = std::make_unique<SingleInstance>(QDBusConnection::sessionBus());
        // A later launch's link that no sign-in waits for is declined, as main() declines it.
        instance->setHandOverCheck([this](const QStringList &arguments) { return app->linksNotTaken(arguments); });
        EXPECT_EQ(instance->claim(), SingleInstance::Role::primary);
        QObject::connect(instance.get(), &SingleInstance::argumentsReceived, shell.get(), &AppShell::handleLaunchArguments);
    }
    SpotifyServicing &spotify() const { return app->spotifyService(); }
};

int tokenRequests(const FakeSpotify &spotify)
{
    return static_cast<int>(spotify.requestsTo(QStringLiteral("/api/token")).size());
}

} // namespace

TEST(SpotifySignInApp, SignsInKeepsRefreshesAndSurvivesARestart)
{
    if (!insideSubprocess(kMarker))
        return rerunInside(QStringLiteral("offline-with-secret-service.sh"), kMarker, 90000);
    SignInWorld world(kXdgOpenStandIn);
    FakeSpotify &spotify = world.spotify;

    // Sign in: the browser round trip ends in a second launch that hands the link over. The
    // token's 30 s are within the margin, so reading the profile refreshes it first.
    spotify.setNextExpiresIn(30);
    {
        RunningApp running;
        await(running.spotify().signIn(kClientID));
        EXPECT_TRUE(running.spotify().isSignedIn());
        EXPECT_EQ(running.spotify().userName(), QString::fromLatin1(FakeSpotify::kUserName));
        // The keychain is written on its own thread.
        EXPECT_TRUE(waitUntil([] { return storedSignIn().contains(QStringLiteral(R"("userID":"stand-in-listener")")); }))
            << storedSignIn().toStdString();
        EXPECT_NE(lookupSecret(kService, QString::fromLatin1(kSpotifyKeychainAccount)).exitCode, 0)
            << "a stand-in's sign-in must never take the real item";
        EXPECT_EQ(tokenRequests(spotify), 2);
        EXPECT_TRUE(waitUntil([] { return storedSignIn().contains(QStringLiteral(R"("accessToken":"access-2")")); }));
        await(running.spotify().myPlaylists(0));
        EXPECT_EQ(tokenRequests(spotify), 2);

        // Refused tokens: two calls meet the 401 together and share one refresh.
        spotify.expireAccessTokens();
        spotify.setTokenDelay(std::chrono::milliseconds(100));
        auto first = running.spotify().myPlaylists(0);
        auto second = running.spotify().playlist(QStringLiteral("pl1"));
        EXPECT_EQ(await(std::move(first)).items.size(), 2);
        EXPECT_EQ(await(std::move(second)).name, QStringLiteral("Evening Jazz"));
        EXPECT_EQ(tokenRequests(spotify), 3);
        spotify.setTokenDelay(std::chrono::milliseconds(0));

        // A short rate limit is waited out.
        spotify.queueAnswers(QStringLiteral("/v1/me/playlists"), {FakeSpotify::rateLimited("0.05")});
        EXPECT_EQ(await(running.spotify().myPlaylists(0)).items.size(), 2);
        EXPECT_EQ(spotify.requestsTo(QStringLiteral("/v1/me/playlists")).size(), 5); // 1 + 401 and retry + 429 and retry
    }

    // The real program, started again: signed in from the keychain; a callback that no
    // sign-in waits for is declined, shown without its query, and changes nothing.
    const QString before = storedSignIn();
    {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.plomet.Tonewick.spotify.info=true"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        QString err;
        QObject::connect(&app, &QProcess::readyReadStandardError, [&] { err += QString::fromUtf8(app.readAllStandardError()); });
        app.start(kProgram, {});
        ASSERT_TRUE(waitUntil([&] { return err.contains(QStringLiteral("A stored Spotify sign-in was found.")); },
                              std::chrono::seconds(20)))
            << err.toStdString();
        EXPECT_EQ(err.count(QStringLiteral("Spotify stand-in in force")), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(spotify.origin().toString()));

        QProcess stray;
        stray.start(kProgram, {QStringLiteral("tonewick://spotify-callback?code=STRAYCODE&state=STRAYSTATE")});
        ASSERT_TRUE(stray.waitForFinished(20000));
        const QString said = QString::fromUtf8(stray.readAllStandardError());
        EXPECT_EQ(stray.exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("Tonewick is running but ignores the link \u201Ctonewick://spotify-callback"
                                                 "\u201D: no Spotify sign-in is waiting for it.\n")))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("STRAY"))) << said.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("STRAY"))) << err.toStdString();
        app.terminate();
        EXPECT_TRUE(app.waitForFinished(10000));
    }
    EXPECT_EQ(storedSignIn(), before);
    EXPECT_EQ(tokenRequests(spotify), 3);

    // Started in-process once more: signed in as soon as the keychain has been read; a refused
    // refresh signs out.
    {
        RunningApp running;
        EXPECT_TRUE(waitUntil([&] { return running.spotify().isSignedIn(); }));
        spotify.expireAccessTokens();
        spotify.revokeRefreshTokens();
        try {
            await(running.spotify().devices());
            ADD_FAILURE() << "the call succeeded";
        } catch (const SpotifyError &error) {
            EXPECT_EQ(error.kind(), SpotifyError::Kind::signInExpired);
        }
        EXPECT_FALSE(running.spotify().isSignedIn());
        EXPECT_TRUE(waitUntil([] { return lookupSecret(kService, kStandInAccount).exitCode != 0; }));
    }
}

TEST(SpotifySignInApp, ABuildNeverInstalledRegistersItsOwnLinkHandler)
{
    if (!insideSubprocess(kMarker))
        return rerunInside(QStringLiteral("offline-with-secret-service.sh"), kMarker, 90000);
    SignInWorld world(kBrowserThroughTheDesktop);
    // The script's private data folder: nothing handles tonewick: links yet.
    const QString applications = tw::userApplicationsFolder();
    ASSERT_TRUE(applications.startsWith(qEnvironmentVariable("HOME"))) << applications.toStdString();
    ASSERT_TRUE(QDir().mkpath(applications));
    ASSERT_EQ(linkHandler(), QString());
    const QString ownEntry = QDir(applications).filePath(QString::fromLatin1(kUrlHandlerEntryName));

    // An installed handler is the one the browser's hand-back goes through; it is left alone.
    const QString installed = QDir(applications).filePath(QStringLiteral("com.plomet.Tonewick.desktop"));
    {
        QFile entry(installed);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Tonewick\nExec=" + kProgram.toUtf8()
                    + " %u\nMimeType=x-scheme-handler/tonewick;\n");
    }
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("com.plomet.Tonewick.desktop"),
                                                            QStringLiteral("x-scheme-handler/tonewick")}),
              0);
    {
        RunningApp running;
        running.app->settings().setSpotifyClientID(kClientID);
        await(running.app->spotify().signIn());
        EXPECT_TRUE(running.app->spotify().isSignedIn()) << running.app->spotify().settingsMessage().value_or(QString()).toStdString();
        EXPECT_FALSE(QFile::exists(ownEntry));
        EXPECT_EQ(linkHandler(), QStringLiteral("com.plomet.Tonewick.desktop"));
        running.app->spotify().signOut();
    }

    // Without it (uninstalled; the desktop's default now names a missing entry), signing in
    // registers this build's program. The sign-in starts in the settings; the hand-back brings
    // them up again and leaves the main window where it was (closed here). Another program has
    // put a link at the entry's path: it is replaced, and the file it points to stays as it was.
    ASSERT_TRUE(QFile::remove(installed));
    const QString linkTarget = QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("authorized_keys"));
    const QByteArray keys = "ssh-ed25519 AAAAC3Nza precious@host\n";
    ASSERT_TRUE(tw::test::plantLink(ownEntry, linkTarget, keys));
    {
        RunningApp running;
        running.app->settings().setSpotifyClientID(kClientID);
        running.shell->showSettings();
        running.shell->mainWindow().hide();
        await(running.app->spotify().signIn());
        EXPECT_TRUE(running.app->spotify().isSignedIn()) << running.app->spotify().settingsMessage().value_or(QString()).toStdString();
        EXPECT_EQ(linkHandler(), QString::fromLatin1(kUrlHandlerEntryName));
        QFile entry(ownEntry);
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + kProgram + QStringLiteral(" %u\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=x-scheme-handler/tonewick;\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\nNoDisplay=true\n"))) << text.toStdString();
        EXPECT_FALSE(QFileInfo(ownEntry).isSymLink());
        QFile kept(linkTarget);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), keys) << "the registration wrote through the link";
        EXPECT_TRUE(running.shell->settingsWindow().isVisible());
        EXPECT_FALSE(running.shell->mainWindow().isVisible()) << "the callback brought up the main window";
    }
}

// xdg-open that finds no browser: the settings say so and show the sign-in page's address
// while the sign-in waits; the user opens that address in a browser of their own, which hands
// the callback back as a second launch, and the sign-in completes.
TEST(SpotifySignInApp, WhenNoBrowserOpensTheSettingsOfferTheAddress)
{
    if (!insideSubprocess(kMarker))
        return rerunInside(QStringLiteral("offline-with-secret-service.sh"), kMarker, 90000);
    SignInWorld world("#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
    QFile browser(world.bin.filePath(QStringLiteral("users-browser")));
    ASSERT_TRUE(browser.open(QIODevice::WriteOnly));
    browser.write(kXdgOpenStandIn);
    browser.close();
    browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    RunningApp running;
    running.app->settings().setSpotifyClientID(kClientID);
    running.shell->showSettings();
    auto *address = running.shell->settingsWindow().findChild<QLineEdit *>(QStringLiteral("spotifySignInAddress"));
    ASSERT_TRUE(address);
    spawnDetached(running.app->spotify().signIn(), QStringLiteral("sign-in"));
    ASSERT_TRUE(waitUntil([&] { return address->isVisible(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(running.app->spotify().signingIn());
    const QUrl page(address->text());
    EXPECT_EQ(page.path(), QStringLiteral("/authorize"));
    EXPECT_EQ(QUrlQuery(page).queryItemValue(QStringLiteral("client_id")), kClientID);

    QProcess::startDetached(browser.fileName(), {address->text()});
    ASSERT_TRUE(waitUntil([&] { return !running.app->spotify().signingIn(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(running.app->spotify().isSignedIn())
        << running.app->spotify().settingsMessage().value_or(QString()).toStdString();
    EXPECT_FALSE(address->isVisible());
}
