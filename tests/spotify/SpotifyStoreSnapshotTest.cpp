// The Spotify store's playback snapshot and now-playing track: the outcome of a refresh in each
// situation, the context key, the next-track rule, and late answers held by the fixture
// service's hooks (a refresh overtaken by a seek, the receiver's display, two loads).

#include "SpotifyStoreRig.h"

#include "spotify/SpotifyError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

const QString kReceiverID = QStringLiteral("receiver");

// The fixture devices with only `active` (a device id) playing; the receiver listed first.
QList<SpotifyDevice> devicesWithActive(const QString &active)
{
    // Fixture devices follow from index 1; tests below pick entries by position, so the order
    // matters.
    QList<SpotifyDevice> devices{{kReceiverID, QStringLiteral("Den"), QStringLiteral("AVR"), false, std::nullopt,
                                  std::nullopt}};
    devices += MockSpotifyService::fixtureDevices();
    // Every flag is set anew, so a device the fixture marks active does not stay on beside the
    // chosen one; an id found nowhere leaves all of them inactive.
    for (SpotifyDevice &device : devices)
        device.isActive = device.deviceID == active;
    return devices;
}

void playOnReceiver(SpotifyStoreRig &rig)
{
    rig.service->deviceList = devicesWithActive(kReceiverID);
}

// Returns a reference into the fixture list, so that list has to outlive the call. The count
// starts at 0, and n has to lie within the list.
const SpotifyTrack &fixtureTrack(int n)
{
    return MockSpotifyService::fixtureTracks().at(n);
}

} // namespace

TEST(SpotifyStoreSnapshot, OutcomeOfARefresh)
{
    struct Row {
        const char *name;
        std::function<void(SpotifyStoreRig &)> prepare;
        bool snapshot;
        std::optional<QString> playlistID;
        // Also decides which checks follow: a row with no status expects the store to be cleared,
        // one with a status expects a stored result, even when it holds no snapshot.
        std::optional<QString> playlistStatus;
        QString upNext;
        // Counts reads that came back with playback. An empty or failed read stays at 0 like a
        // situation in which Spotify is not asked, and the status text tells them apart.
        int playbackReads;
    };
    // Builds a preparation in which the receiver plays from playlist p2. The extra step runs last
    // and can so replace the context or break a single answer. It is captured by copy because the
    // returned function outlives this call, and it may be empty.
    const auto onReceiverWith = [](std::function<void(SpotifyStoreRig &)> more) {
        return [more](SpotifyStoreRig &rig) {
            playOnReceiver(rig);
            rig.service->context = SpotifyPlaybackContext{QStringLiteral("playlist"), QStringLiteral("spotify:playlist:p2")};
            if (more)
                more(rig);
        };
    };
    const QString next = fixtureTrack(1).name;
    const QString notAvailable = QStringLiteral("Not available");
    // The parts of a result fail on their own: without the playlist the snapshot and the next
    // track remain, and without the queue the playlist remains. The status reads "No playlist
    // context" even where playlist p2 was loaded, so the playlist itself has to be looked at
    // first. A situation that rules out playback on the receiver is settled before Spotify is
    // asked.
    const QList<Row> rows{
        {"signed out", [](SpotifyStoreRig &rig) { rig.spotify->signOut(); }, false, {}, {},
         QStringLiteral("Sign in to Spotify"), 0},
        {"standby", [](SpotifyStoreRig &rig) { rig.editZone([](ZoneStatus &s) { s.power = QStringLiteral("standby"); }); },
         false, {}, {}, notAvailable, 0},
        {"another input", [](SpotifyStoreRig &rig) { rig.setInput(QStringLiteral("airplay")); }, false, {}, {},
         notAvailable, 0},
        {"no zone status", [](SpotifyStoreRig &rig) { rig.store->setStatus({}); }, false, {}, {}, notAvailable, 0},
        {"nothing playing", [](SpotifyStoreRig &rig) { rig.service->emptyPlayback = true; }, false, {},
         QStringLiteral("Nothing playing"), QStringLiteral("Nothing playing"), 0},
        {"a phone plays", {}, false, {}, QStringLiteral("Not playing on this receiver"),
         QStringLiteral("Not playing on this receiver"), 1},
        {"the receiver is listed but not active",
         [](SpotifyStoreRig &rig) { rig.service->deviceList = devicesWithActive(QStringLiteral("phone")); }, false, {},
         QStringLiteral("Not playing on this receiver"), QStringLiteral("Not playing on this receiver"), 1},
        {"the playback read fails", [](SpotifyStoreRig &rig) { rig.service->playbackError = SpotifyError::network(QStringLiteral("down")); },
         false, {}, QStringLiteral("Playback unavailable"), notAvailable, 0},
        {"on the receiver from a playlist", onReceiverWith({}), true, QStringLiteral("p2"),
         QStringLiteral("No playlist context"), next, 1},
        {"the playlist cannot be read",
         onReceiverWith([](SpotifyStoreRig &rig) {
             rig.service->context = SpotifyPlaybackContext{QStringLiteral("playlist"), QStringLiteral("spotify:playlist:gone")};
         }),
         true, {}, QStringLiteral("Playlist unavailable"), next, 1},
        {"an album context",
         onReceiverWith([](SpotifyStoreRig &rig) {
             rig.service->context = SpotifyPlaybackContext{QStringLiteral("album"), QStringLiteral("spotify:album:a1")};
         }),
         true, {}, QStringLiteral("No playlist context"), next, 1},
        {"a playlist uri of another form",
         onReceiverWith([](SpotifyStoreRig &rig) {
             // Names the same playlist id in a longer form; the store takes the id from the short
             // form spotify:playlist:p2 and does not look for it here.
             rig.service->context = SpotifyPlaybackContext{QStringLiteral("playlist"), QStringLiteral("spotify:user:x:playlist:p2")};
         }),
         true, {}, QStringLiteral("No playlist context"), next, 1},
        {"the queue cannot be read",
         onReceiverWith([](SpotifyStoreRig &rig) { rig.service->queueError = SpotifyError::network(QStringLiteral("x")); }),
         true, QStringLiteral("p2"), QStringLiteral("No playlist context"), notAvailable, 1},
        {"an empty queue", onReceiverWith([](SpotifyStoreRig &rig) { rig.service->nextTracks.clear(); }), true,
         QStringLiteral("p2"), QStringLiteral("No playlist context"), QStringLiteral("Queue is empty"), 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig;
        if (row.prepare)
            row.prepare(rig);
        SpotifyStore &s = *rig.spotify;
        const qint64 revision = s.seekRevision();
        const auto before = rig.store->now();

        await(s.refreshPlayback());

        EXPECT_EQ(s.playback().has_value(), row.snapshot);
        EXPECT_EQ(s.currentPlaylist() ? std::optional(s.currentPlaylist()->id) : std::nullopt, row.playlistID);
        EXPECT_EQ(s.playlistStatus(), row.playlistStatus);
        EXPECT_EQ(s.upNext(), row.upNext);
        EXPECT_EQ(rig.answers.value(QStringLiteral("playbackState")), row.playbackReads);
        EXPECT_FALSE(s.refreshingPlayback());
        if (row.playlistStatus) {
            // Stored: stamped and keyed with the situation it was read in.
            EXPECT_EQ(s.playbackContext(), s.playbackContextKey());
            // The virtual clock stands still during the refresh, so the stamp equals the time read
            // before it.
            EXPECT_EQ(s.playbackReceivedAt(), before);
        } else {
            // Cleared, which also drops any seek preview.
            EXPECT_EQ(s.seekRevision(), revision + 1);
        }
    }
}

TEST(SpotifyStoreSnapshot, ContextKey)
{
    StoreRig bare;
    ReceiverStore &store = bare.make();
    // Nothing is connected here, so the key has its nine places with the unknown ones left empty.
    // Keeping the places apart means a value missing in one cannot be mistaken for a value in
    // another.
    SpotifyStore knowsNothing(store, std::make_shared<MockSpotifyService>(false, nullptr));
    EXPECT_EQ(knowsNothing.playbackContextKey(), QStringLiteral("||main|||false|||false"));

    SpotifyStoreRig rig;
    // The host is set after the rig has connected and still shows up, so the key is put together
    // from the current state at each call.
    rig.storeRig.settings.settings.setHost(QStringLiteral("192.0.2.7"));
    EXPECT_EQ(rig.spotify->playbackContextKey(),
              QStringLiteral("192.0.2.7|MOCKA2A00001|main|Den|spotify|true|Midnight Drive|The Night Arcs|true"));
    rig.changeReceiverTrack(QStringLiteral("Dawn"));
    EXPECT_EQ(rig.spotify->playbackContextKey(),
              QStringLiteral("192.0.2.7|MOCKA2A00001|main|Den|spotify|true|Dawn|The Night Arcs|true"));
}

TEST(SpotifyStoreSnapshot, NextTrackRule)
{
    const auto entry = [](std::optional<SpotifyTrack> track) { return Lossy<SpotifyTrack>{std::move(track)}; };
    SpotifyPlaybackState snapshot;
    snapshot.item = entry(fixtureTrack(0));
    struct Row {
        std::optional<Lossy<SpotifyTrack>> current;
        QList<Lossy<SpotifyTrack>> queue;
        QString text;
    };
    // The queue is used when its current track agrees with the snapshot's or cannot be compared.
    // Track 2 against the snapshot's track 0 means the two answers are out of step, so nothing is
    // named yet. The first entry alone decides: when it holds no track the result is "Not
    // available", though track 1 follows it.
    const QList<Row> rows{
        {entry(fixtureTrack(2)), {entry(fixtureTrack(1))}, QStringLiteral("Updating…")},
        {entry(fixtureTrack(0)), {}, QStringLiteral("Queue is empty")},
        {std::nullopt, {entry(std::nullopt), entry(fixtureTrack(1))}, QStringLiteral("Not available")},
        {entry(std::nullopt), {entry(fixtureTrack(1)), entry(fixtureTrack(2))}, fixtureTrack(1).name},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SpotifyStore::nextTrackText(snapshot, SpotifyQueue{row.current, row.queue}), row.text);
}

TEST(SpotifyStoreSnapshot, ReceiverPlaybackOnlyIgnoresTheActiveFlag)
{
    SpotifyStoreRig rig;
    SpotifyPlaybackState state;
    EXPECT_FALSE(rig.spotify->receiverPlaybackOnly(state));
    state.device = devicesWithActive(QStringLiteral("phone")).first(); // the receiver, not active
    EXPECT_TRUE(rig.spotify->receiverPlaybackOnly(state));
    // Index 2 is the second fixture device, since the receiver takes index 0; it is told apart
    // without help from the active flag.
    state.device = devicesWithActive(QStringLiteral("phone")).at(2);
    EXPECT_FALSE(rig.spotify->receiverPlaybackOnly(state));
}

// What happens while a refresh waits for Spotify's answer decides what it may store.
TEST(SpotifyStoreSnapshot, LateRefreshAnswers)
{
    struct Row {
        const char *name;
        std::function<void(SpotifyStoreRig &)> meanwhile;
        bool cancel;
        bool keepsEarlierSnapshot; // nothing stored, nothing cleared
        bool cleared;
    };
    // A seek that starts or a preview that is dropped makes the held answer outdated but leaves
    // the earlier snapshot valid, so that one stays. A changed situation or a cancelled refresh
    // clears it. No preview is running in the second row; the cancel call is enough. With all
    // three flags false the new answer is stored.
    const QList<Row> rows{
        {"nothing happens", {}, false, false, false},
        {"the preview is dropped", [](SpotifyStoreRig &rig) { rig.spotify->cancelSeekPreview(); }, false, true, false},
        {"a seek is being committed", [](SpotifyStoreRig &rig) { test::seed(*rig.spotify).setSeeking(true); }, false, true, false},
        {"the receiver shows another track",
         [](SpotifyStoreRig &rig) { rig.changeReceiverTrack(QStringLiteral("Dawn")); }, false, false, true},
        {"the zone leaves Spotify", [](SpotifyStoreRig &rig) { rig.setInput(QStringLiteral("tuner")); }, false, false, true},
        {"the view went away", {}, true, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig;
        playOnReceiver(rig);
        SpotifyStore &s = *rig.spotify;
        await(s.refreshPlayback());
        ASSERT_TRUE(s.playback());
        const auto earlier = s.playbackReceivedAt();

        rig.service->nowPlaying = fixtureTrack(3);
        Gate &gate = rig.holdNext(QStringLiteral("playbackState"));
        CancelToken token;
        auto refresh = s.refreshPlayback(token);
        ASSERT_EQ(gate.waiting, 1);
        // A second refresh meanwhile neither waits nor asks.
        await(s.refreshPlayback());
        // One for the refresh at the start and one for the held refresh; another request would
        // make it 3.
        EXPECT_EQ(rig.answers.value(QStringLiteral("playbackState")), 2);
        // Moves the clock while the answer is held, so a stamp taken at the request differs by 3 s
        // from one taken at the answer.
        rig.storeRig.time.advance(std::chrono::seconds(3));
        if (row.meanwhile)
            row.meanwhile(rig);
        if (row.cancel)
            token.cancel();
        gate.open();
        await(std::move(refresh));

        EXPECT_FALSE(s.refreshingPlayback());
        if (row.cleared) {
            EXPECT_FALSE(s.playback());
            EXPECT_FALSE(s.playlistStatus());
        } else if (row.keepsEarlierSnapshot) {
            ASSERT_TRUE(s.playback());
            EXPECT_EQ(s.playback()->item->value, fixtureTrack(0));
            EXPECT_EQ(s.playbackReceivedAt(), earlier);
        } else {
            ASSERT_TRUE(s.playback());
            EXPECT_EQ(s.playback()->item->value, fixtureTrack(3));
            // Stamped when the answer came, not when it was asked for.
            EXPECT_EQ(s.playbackReceivedAt(), earlier + std::chrono::seconds(3));
        }
    }
}

TEST(SpotifyStoreSnapshot, ARefreshDuringASeekCommitReturnsAtOnce)
{
    SpotifyStoreRig rig;
    // With the receiver playing, a read would store a snapshot, so its absence below comes from
    // the running commit.
    playOnReceiver(rig);
    test::seed(*rig.spotify).setSeeking(true);
    await(rig.spotify->refreshPlayback());
    EXPECT_EQ(rig.answers.value(QStringLiteral("playbackState")), 0);
    EXPECT_FALSE(rig.spotify->playback());
    EXPECT_FALSE(rig.spotify->playlistStatus());
}

// A running preview survives a refresh that sees the same track and device, not another one.
TEST(SpotifyStoreSnapshot, APreviewLastsWhileTrackAndDeviceStay)
{
    struct Row {
        const char *name;
        std::function<void(SpotifyStoreRig &)> change;
        bool previewKept;
    };
    // The third row changes the id alone and leaves the name Den, so the id is what ties a preview
    // to its device.
    const QList<Row> rows{
        {"same track and device", {}, true},
        {"another track", [](SpotifyStoreRig &rig) { rig.service->nowPlaying = fixtureTrack(2); }, false},
        {"another device", [](SpotifyStoreRig &rig) {
             QList<SpotifyDevice> devices = devicesWithActive(kReceiverID);
             devices[0].deviceID = QStringLiteral("receiver-2");
             rig.service->deviceList = devices;
         }, false},
        {"nothing playing any more", [](SpotifyStoreRig &rig) { rig.service->emptyPlayback = true; }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig;
        playOnReceiver(rig);
        SpotifyStore &s = *rig.spotify;
        await(s.refreshPlayback());
        s.previewSeek(1000);
        // Without this the rows that expect no preview could pass because there had been none.
        ASSERT_EQ(s.previewMS(), 1000.0);
        if (row.change)
            row.change(rig);
        await(s.refreshPlayback());
        EXPECT_EQ(s.previewMS().has_value(), row.previewKept);
    }
}

TEST(SpotifyStoreSnapshot, NowPlayingOnAnyDevice)
{
    SpotifyStoreRig rig; // the phone plays the first fixture track, which is saved
    SpotifyStore &s = *rig.spotify;
    QList<std::optional<bool>> savedStates;
    // Connected before the seeding so that the seeded false is the first value recorded. Starting
    // from false also makes the later reset to absent a real change, which the list can then show.
    QObject::connect(&s, &SpotifyStore::nowPlayingSavedChanged, [&] { savedStates.append(s.nowPlayingSaved()); });
    test::seed(s).setNowPlayingSaved(false);
    await(s.loadNowPlaying());
    EXPECT_EQ(s.nowPlaying(), fixtureTrack(0));
    EXPECT_FALSE(s.playback()); // the two readers never touch each other's fields
    // Absent until the liked-state answer came.
    EXPECT_EQ(savedStates, (QList<std::optional<bool>>{false, std::nullopt, true}));

    // With nothing playing anywhere, the liked state has to go with the track, or it would
    // describe a track no longer shown.
    rig.service->nowPlaying = std::nullopt;
    await(s.loadNowPlaying());
    EXPECT_FALSE(s.nowPlaying());
    EXPECT_FALSE(s.nowPlayingSaved());

    rig.service->nowPlaying = fixtureTrack(1);
    rig.service->playbackError = SpotifyError::network(QStringLiteral("down"));
    await(s.loadNowPlaying());
    EXPECT_FALSE(s.nowPlaying()); // a failed read forgets the track
    EXPECT_FALSE(s.message());

    SpotifyStoreRig signedOut(false);
    // Seeded so that the clearing can be seen. No playback answer is counted, so being signed out
    // is settled before the read.
    test::seed(*signedOut.spotify).setNowPlaying(fixtureTrack(1));
    await(signedOut.spotify->loadNowPlaying());
    EXPECT_FALSE(signedOut.spotify->nowPlaying());
    EXPECT_EQ(signedOut.answers.value(QStringLiteral("playbackState")), 0);
}

TEST(SpotifyStoreSnapshot, LateNowPlayingAnswers)
{
    struct Row {
        const char *name;
        std::function<void(SpotifyStoreRig &)> meanwhile;
        bool cancel;
        std::optional<SpotifyTrack> shown;
    };
    // The inner load passes freely because the single gate was already taken by the first one. It
    // finishes with track 2, and the older load must not replace that when it is let go. A
    // cancelled load keeps the earlier track 4, unlike a cancelled playback refresh, which clears
    // its snapshot.
    const QList<Row> rows{
        {"a later load overtakes it",
         [](SpotifyStoreRig &rig) {
             rig.service->nowPlaying = fixtureTrack(2);
             await(rig.spotify->loadNowPlaying());
         },
         false, fixtureTrack(2)},
        {"sign-out", [](SpotifyStoreRig &rig) { rig.spotify->signOut(); }, false, std::nullopt},
        {"the view went away", {}, true, fixtureTrack(4)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig;
        SpotifyStore &s = *rig.spotify;
        // Three different tracks are in play: 4 seeded, 1 for the held load and 2 for the later
        // one, so the track shown names the winner.
        test::seed(s).setNowPlaying(fixtureTrack(4));
        rig.service->nowPlaying = fixtureTrack(1);
        Gate &gate = rig.holdNext(QStringLiteral("playbackState"));
        CancelToken token;
        auto first = s.loadNowPlaying(token);
        ASSERT_EQ(gate.waiting, 1);
        if (row.meanwhile)
            row.meanwhile(rig);
        if (row.cancel)
            token.cancel();
        gate.open();
        await(std::move(first));
        EXPECT_EQ(s.nowPlaying(), row.shown);
    }
}
