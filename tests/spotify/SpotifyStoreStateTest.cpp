// The Spotify store's state: what a new store holds, the notification rule of every observed
// field, the receiver's name and device test, the playlist line, the error rule and the sleep.

#include "SpotifyStoreRig.h"

#include "spotify/SpotifyError.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

SpotifyPlaylist playlist(const QString &id, std::optional<qint64> total)
{
    return SpotifyPlaylist{id, QStringLiteral("List ") + id, QStringLiteral("spotify:playlist:") + id,
                           std::nullopt, std::nullopt, std::nullopt, total};
}

} // namespace

TEST(SpotifyStoreState, ANewStoreMirrorsTheServiceAndAsksNothing)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        SpotifyStoreRig rig(signedIn);
        const SpotifyStore &s = *rig.spotify;
        EXPECT_EQ(s.isSignedIn(), signedIn);
        EXPECT_EQ(s.userName(), signedIn ? std::optional(QStringLiteral("Mock Listener")) : std::nullopt);
        EXPECT_TRUE(s.section().isSearch());
        EXPECT_EQ(s.upNext(), QStringLiteral("Not available"));
        EXPECT_FALSE(s.playlistStatus());
        EXPECT_FALSE(s.playback());
        EXPECT_FALSE(s.trackList());
        EXPECT_EQ(s.playbackReceivedAt(), SpotifyStore::kLongAgo);
        EXPECT_TRUE(s.playlists().isEmpty());
        EXPECT_TRUE(s.devices().isEmpty());
        EXPECT_EQ(s.results(), SpotifyStore::SearchResults{});
        EXPECT_EQ(s.receiverWakeDelay, 2.5);
        EXPECT_TRUE(rig.service->calls.isEmpty());
        EXPECT_TRUE(rig.sleeps.isEmpty());
    }
}

// Each observed field notifies through its own signal exactly when a write changes it;
// `playback` and the in-place row removal notify on every write.
TEST(SpotifyStoreState, NotificationRule)
{
    using S = SpotifyStore;
    const SpotifyPlaylist own = playlist(QStringLiteral("p1"), 3);
    const SpotifyTrack track{QStringLiteral("t1"), QStringLiteral("One"), QStringLiteral("spotify:track:t1"),
                             1000, std::nullopt, std::nullopt};
    S::SearchResults withNext;
    withNext.next[SpotifySearchType::album] = 10;
    const SpotifyDevice phone{QStringLiteral("d1"), QStringLiteral("Phone"), QStringLiteral("Smartphone"),
                              true, std::nullopt, std::nullopt};

    struct Row {
        const char *property;
        std::function<void(S &)> prepare; // before watching
        std::function<void(S &)> write;
        int notifications; // 0: an equal write
    };
    const QList<Row> rows{
        {"isSignedIn", {}, [](S &s) { s.setIsSignedIn(s.isSignedIn()); }, 0},
        {"isSignedIn", {}, [](S &s) { s.setIsSignedIn(!s.isSignedIn()); }, 1},
        {"userName", {}, [](S &s) { s.setUserName(s.userName()); }, 0},
        {"userName", {}, [](S &s) { s.setUserName(std::nullopt); }, 1},
        {"signingIn", {}, [](S &s) { s.setSigningIn(true); }, 1},
        {"settingsMessage", {}, [](S &s) { s.setSettingsMessage(std::nullopt); }, 0},
        {"settingsMessage", {}, [](S &s) { s.setSettingsMessage(QString()); }, 1},
        {"browserShown", {}, [](S &s) { s.setBrowserShown(false); }, 0},
        {"browserShown", {}, [](S &s) { s.setBrowserShown(true); }, 1},
        {"section", [&](S &s) { s.setSection(S::Section::of(own)); }, [&](S &s) { s.setSection(S::Section::of(own)); }, 0},
        {"section", [&](S &s) { s.setSection(S::Section::of(own)); },
         [&](S &s) { s.setSection(S::Section::of(playlist(own.id, 4))); }, 1},
        {"query", {}, [](S &s) { s.setQuery(QStringLiteral("abba")); }, 1},
        {"searchedQuery", {}, [](S &s) { s.setSearchedQuery(QString()); }, 0},
        {"searchedQuery", {}, [](S &s) { s.setSearchedQuery(QStringLiteral("x")); }, 1},
        {"results", [&](S &s) { s.setResults(withNext); }, [&](S &s) { s.setResults(withNext); }, 0},
        {"results", [&](S &s) { s.setResults(withNext); },
         [&](S &s) {
             S::SearchResults more = withNext;
             more.next[SpotifySearchType::track] = 10;
             s.setResults(more);
         },
         1},
        {"searching", {}, [](S &s) { s.setSearching(true); }, 1},
        {"playlists", {}, [&](S &s) { s.setPlaylists({own}); }, 1},
        {"playlistsNextOffset", {}, [](S &s) { s.setPlaylistsNextOffset(std::nullopt); }, 0},
        {"playlistsNextOffset", {}, [](S &s) { s.setPlaylistsNextOffset(0); }, 1},
        {"trackList", {}, [](S &s) { s.setTrackList(std::nullopt); }, 0},
        {"trackList", {}, [](S &s) { s.setTrackList(S::TrackList{}); }, 1},
        {"trackList", {}, [](S &s) { s.removeTracksInPlace(QStringLiteral("spotify:track:t1")); }, 1},
        {"trackList", [&](S &s) { s.setTrackList(S::TrackList{S::Section::liked(), {track}, 50, false, {}}); },
         [](S &s) { s.removeTracksInPlace(QStringLiteral("spotify:track:none")); }, 1},
        {"devices", {}, [&](S &s) { s.setDevices({phone}); }, 1},
        {"chosenDeviceID", {}, [](S &s) { s.setChosenDeviceID(QStringLiteral("d1")); }, 1},
        {"loadingDevices", {}, [](S &s) { s.setLoadingDevices(false); }, 0},
        {"loadingDevices", {}, [](S &s) { s.setLoadingDevices(true); }, 1},
        {"nowPlaying", {}, [&](S &s) { s.setNowPlaying(track); }, 1},
        {"currentPlaylist", {}, [&](S &s) { s.setCurrentPlaylist(own); }, 1},
        {"playlistStatus", {}, [](S &s) { s.setPlaylistStatus(QStringLiteral("Nothing playing")); }, 1},
        {"upNext", {}, [](S &s) { s.setUpNext(QStringLiteral("Not available")); }, 0},
        {"upNext", {}, [](S &s) { s.setUpNext(QStringLiteral("Queue is empty")); }, 1},
        {"nowPlayingSaved", {}, [](S &s) { s.setNowPlayingSaved(false); }, 1},
        {"message", {}, [](S &s) { s.setMessage(QStringLiteral("m")); }, 1},
        {"busy", {}, [](S &s) { s.setBusy(false); }, 0},
        {"busy", {}, [](S &s) { s.setBusy(true); }, 1},
        {"playback", {}, [](S &s) { s.setPlayback(std::nullopt); }, 1},
        {"playback", [](S &s) { s.setPlayback(SpotifyPlaybackState{}); }, [](S &s) { s.setPlayback(s.playback()); }, 1},
        {"playbackReceivedAt", {}, [](S &s) { s.setPlaybackReceivedAt(s.playbackReceivedAt()); }, 0},
        {"playbackReceivedAt", {}, [](S &s) { s.setPlaybackReceivedAt(S::TimePoint{}); }, 1},
        {"playbackContext", {}, [](S &s) { s.setPlaybackContext(QStringLiteral("k")); }, 1},
        {"previewContext", {}, [](S &s) { s.setPreviewContext(QStringLiteral("k")); }, 1},
        {"previewTrack", {}, [](S &s) { s.setPreviewTrack(QStringLiteral("u")); }, 1},
        {"previewDevice", {}, [](S &s) { s.setPreviewDevice(QStringLiteral("d")); }, 1},
        {"seekRevision", {}, [](S &s) { s.setSeekRevision(0); }, 0},
        {"seekRevision", {}, [](S &s) { s.setSeekRevision(1); }, 1},
        {"previewMS", {}, [](S &s) { s.setPreviewMS(std::nullopt); }, 0},
        {"previewMS", {}, [](S &s) { s.setPreviewMS(0.0); }, 1},
        {"seeking", {}, [](S &s) { s.setSeeking(true); }, 1},
        {"seekMessage", {}, [](S &s) { s.setSeekMessage(QStringLiteral("m")); }, 1},
    };

    const QMetaObject &meta = SpotifyStore::staticMetaObject;
    QSet<QByteArray> covered;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.property) + " notifying " + std::to_string(row.notifications));
        covered.insert(row.property);
        SpotifyStoreRig fresh;
        S &store = *fresh.spotify;
        if (row.prepare)
            row.prepare(store);
        // Watch every field's signal, so that a write to one field tells no other.
        QHash<QByteArray, std::shared_ptr<QSignalSpy>> spies;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            spies.insert(meta.property(i).name(), std::make_shared<QSignalSpy>(&store, meta.property(i).notifySignal()));
        row.write(store);
        for (auto it = spies.cbegin(); it != spies.cend(); ++it)
            EXPECT_EQ(it.value()->count(), it.key() == row.property ? row.notifications : 0) << it.key().constData();
    }

    // Every property has its own notify signal, and the table covers them all.
    QSet<int> signalsSeen;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        EXPECT_TRUE(property.hasNotifySignal()) << property.name();
        EXPECT_FALSE(signalsSeen.contains(property.notifySignalIndex())) << property.name();
        signalsSeen.insert(property.notifySignalIndex());
        EXPECT_TRUE(covered.contains(property.name())) << property.name();
    }
}

TEST(SpotifyStoreState, ReceiverNameAndDevice)
{
    SpotifyStoreRig rig;
    SpotifyStore &s = *rig.spotify;
    struct NameRow {
        std::optional<QString> networkName;
        std::optional<QString> shown;
    };
    const QList<NameRow> names{
        {std::nullopt, std::nullopt},
        {QStringLiteral(" \t\u00A0"), std::nullopt},
        {QStringLiteral(" Den "), QStringLiteral(" Den ")},
        {QStringLiteral("\n\n"), QStringLiteral("\n\n")},
    };
    for (const NameRow &row : names) {
        rig.setNetworkName(row.networkName);
        EXPECT_EQ(s.receiverNetworkName(), row.shown) << row.networkName.value_or("(none)").toStdString();
    }

    struct DeviceRow {
        std::optional<QString> networkName;
        QString deviceName;
        bool isReceiver;
    };
    const QList<DeviceRow> devices{
        {QStringLiteral("Living Room"), QStringLiteral("  living room"), true},
        {QStringLiteral("Living Room"), QStringLiteral("LIVING ROOM \t"), true},
        {QStringLiteral("Living Room"), QStringLiteral("Living Room 2"), false},
        {QStringLiteral("Living Room "), QStringLiteral("Living Room"), false},
        {QStringLiteral("Living Room "), QStringLiteral("Living Room "), false},
        {std::nullopt, QString(), false},
    };
    for (const DeviceRow &row : devices) {
        rig.setNetworkName(row.networkName);
        const SpotifyDevice device{std::nullopt, row.deviceName, QString(), true, std::nullopt, std::nullopt};
        EXPECT_EQ(s.isReceiverDevice(device), row.isReceiver) << row.deviceName.toStdString();
    }
}

TEST(SpotifyStoreState, PlaylistLine)
{
    struct Row {
        std::optional<QString> power; // absent: the zone has no status
        bool signedIn;
        std::optional<QString> playlistStatus;
        QString text;
    };
    const QList<Row> rows{
        {std::nullopt, true, QStringLiteral("x"), QStringLiteral("Receiver in standby")},
        {std::nullopt, false, std::nullopt, QStringLiteral("Receiver in standby")},
        {QStringLiteral("standby"), true, QStringLiteral("x"), QStringLiteral("Receiver in standby")},
        {QStringLiteral("On"), true, QStringLiteral("x"), QStringLiteral("Receiver in standby")},
        {QStringLiteral("on"), false, QStringLiteral("x"), QStringLiteral("Sign in to Spotify")},
        {QStringLiteral("on"), true, std::nullopt, QStringLiteral("Loading…")},
        {QStringLiteral("on"), true, QString(), QString()},
        {QStringLiteral("on"), true, QStringLiteral("Nothing playing"), QStringLiteral("Nothing playing")},
    };
    for (const Row &row : rows) {
        SpotifyStoreRig rig(row.signedIn);
        if (row.power)
            rig.editZone([&row](ZoneStatus &status) { status.power = row.power; });
        else
            rig.store->setStatus({});
        rig.spotify->setPlaylistStatus(row.playlistStatus);
        EXPECT_EQ(rig.spotify->playlistStatusText(), row.text);
    }
}

TEST(SpotifyStoreState, ErrorRule)
{
    struct Row {
        std::exception_ptr error;
        QString message;
        bool readsSignInAgain;
    };
    const QList<Row> rows{
        {std::make_exception_ptr(SpotifyError::notSignedIn()), QStringLiteral("Sign in to Spotify in Settings."), true},
        {std::make_exception_ptr(SpotifyError::signInExpired()), SpotifyError::signInExpired().errorDescription(), true},
        {std::make_exception_ptr(SpotifyError::premiumRequired()), QStringLiteral("Playing needs Spotify Premium."), false},
        {std::make_exception_ptr(std::runtime_error("The reply could not be read.")),
         QStringLiteral("The reply could not be read."), false},
    };
    for (const Row &row : rows) {
        SpotifyStoreRig rig;
        rig.service->signedIn = false; // the service lost its sign-in; the store has not seen it yet
        rig.spotify->reportError(row.error);
        EXPECT_EQ(rig.spotify->message(), row.message);
        EXPECT_EQ(rig.spotify->isSignedIn(), !row.readsSignInAgain) << row.message.toStdString();
        EXPECT_EQ(rig.spotify->userName().has_value(), !row.readsSignInAgain);
    }
}

TEST(SpotifyStoreState, ClientIDAndPreviewCancel)
{
    SpotifyStoreRig rig;
    SpotifyStore &s = *rig.spotify;
    AppSettings &settings = rig.storeRig.settings.settings;
    QSignalSpy changed(&settings, &AppSettings::spotifyClientIDChanged);
    s.setClientID(QStringLiteral(" abc "));
    EXPECT_EQ(s.clientID(), QStringLiteral(" abc "));
    rig.storeRig.settings.domain->remove(QStringLiteral("spotifyClientID"));
    s.setClientID(s.clientID()); // unchanged: nobody told, the key written again
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rig.storeRig.settings.domain->value(QStringLiteral("spotifyClientID")).toString(), QStringLiteral(" abc "));

    s.cancelSeekPreview();
    EXPECT_EQ(s.seekRevision(), 1);
}

TEST(SpotifyStoreState, StandardSleepWakesEarlyWhenCancelled)
{
    CancelToken token;
    QTimer::singleShot(20, [token] { token.cancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_NO_THROW(await(spotifyTaskSleep(2.5, token)));
    EXPECT_LT(elapsed.elapsed(), 2000);
}
