// Seeking Spotify on the receiver through the store: why seeking is unavailable, the position
// shown, the preview of a drag, and the commit with its confirmation reads, changed and failed
// outcomes, and commits overtaken while the fixture service holds the seek.

#include "SpotifyStoreRig.h"

#include "spotify/SpotifyError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tw;
using namespace tw::test;

namespace {

using Call = MockSpotifyCall;
using namespace std::chrono_literals;

// Expected for five different causes below: a snapshot that is too old, taken in another
// situation, without a duration, from an inactive device, or from a device with no id. The store
// gives one text for them, so the trace name tells a failing row apart.
const QString kNoPlayback = QStringLiteral("Seeking unavailable: no current Spotify playback on this receiver");
const QString kNotAllowed = QStringLiteral("Spotify does not allow seeking for this playback");
constexpr qint64 kDurationMS = 241000; // the first fixture track
constexpr qint64 kStartMS = MockSpotifyService::kStartPositionMS;

// A rig whose store holds a fresh snapshot of the first fixture track playing on the receiver.
struct SeekRig : SpotifyStoreRig {
    // Puts the receiver in front of the fixture devices and marks it active, then lets the store
    // read playback the normal way, so the snapshot carries a real time stamp and situation key.
    // Index 2 is the fixture's second device, moved up one place by the receiver; its active flag
    // is cleared so that it does not compete.
    SeekRig()
    {
        QList<SpotifyDevice> devices{{QStringLiteral("receiver"), QStringLiteral("Den"), QStringLiteral("AVR"), true,
                                      std::nullopt, std::nullopt}};
        devices += MockSpotifyService::fixtureDevices();
        devices[2].isActive = false;
        service->deviceList = devices;
        await(spotify->refreshPlayback());
        // Tests and editSnapshot dereference the snapshot without asking. An ASSERT cannot be used
        // in a constructor, so a failed read is reported here and the test still goes on.
        EXPECT_TRUE(spotify->playback());
    }
    // Edits the stored snapshot in place of a new read.
    template <class Edit>
    void editSnapshot(Edit edit)
    {
        // Works on a copy and stores it whole through the seed helper, so what the service answers
        // stays untouched. A snapshot must be present.
        SpotifyPlaybackState state = *spotify->playback();
        edit(state);
        test::seed(*spotify).setPlayback(state);
    }
    // Positions in the order the calls were made. The list already holds a seek whose answer is
    // still waiting at the gate, and one that Spotify refuses.
    QList<qint64> seekTargets() const
    {
        QList<qint64> targets;
        for (const Call &call : calls(Call::Kind::seek))
            targets.append(call.positionMS);
        return targets;
    }
};

} // namespace

TEST(SpotifyStoreSeek, WhySeekingIsUnavailable)
{
    struct Row {
        const char *name;
        std::function<void(SeekRig &)> prepare;
        std::optional<QString> reason;
    };
    using PS = SpotifyPlaybackState;
    // Two rows have two causes at once and so fix the order of the checks: standby wins over the
    // wrong input, and a missing sign-in wins over a running commit. The age limit is exclusive:
    // 24.9 s passes, 25.0 s does not. Where the actions leave seeking unset, it counts as allowed.
    const QList<Row> rows{
        {"all is well", {}, std::nullopt},
        {"no zone status", [](SeekRig &r) { r.store->setStatus({}); }, QStringLiteral("Seeking unavailable in standby")},
        {"standby on another input",
         [](SeekRig &r) {
             r.editZone([](ZoneStatus &s) {
                 s.power = QStringLiteral("standby");
                 s.input = QStringLiteral("tuner");
             });
         },
         QStringLiteral("Seeking unavailable in standby")},
        {"another input", [](SeekRig &r) { r.setInput(QStringLiteral("tuner")); },
         QStringLiteral("Seeking unavailable for this source")},
        {"signed out while seeking",
         [](SeekRig &r) {
             r.service->signedIn = false;
             r.spotify->refreshSignInState();
             test::seed(*r.spotify).setSeeking(true);
         },
         QStringLiteral("Sign in to Spotify to seek")},
        {"24.9 s old", [](SeekRig &r) { r.storeRig.time.advance(24900ms); }, std::nullopt},
        {"25.0 s old", [](SeekRig &r) { r.storeRig.time.advance(25000ms); }, kNoPlayback},
        {"taken in another situation", [](SeekRig &r) { r.changeReceiverTrack(QStringLiteral("Dawn")); }, kNoPlayback},
        {"no duration", [](SeekRig &r) { r.editSnapshot([](PS &s) { s.item->value->durationMS.reset(); }); }, kNoPlayback},
        {"the receiver is not active", [](SeekRig &r) { r.editSnapshot([](PS &s) { s.device->isActive = false; }); },
         kNoPlayback},
        {"the device has no id", [](SeekRig &r) { r.editSnapshot([](PS &s) { s.device->deviceID.reset(); }); },
         kNoPlayback},
        {"restricted device", [](SeekRig &r) { r.editSnapshot([](PS &s) { s.device->isRestricted = true; }); },
         kNotAllowed},
        {"seeking in the actions", [](SeekRig &r) { r.editSnapshot([](PS &s) { s.actions->seeking = true; }); },
         kNotAllowed},
        {"seeking disallowed",
         [](SeekRig &r) { r.editSnapshot([](PS &s) { s.actions = PS::Actions{std::nullopt, PS::Disallows{true}}; }); },
         kNotAllowed},
        {"actions say nothing",
         [](SeekRig &r) { r.editSnapshot([](PS &s) { s.actions = PS::Actions{std::nullopt, PS::Disallows{}}; }); },
         std::nullopt},
        {"a commit runs", [](SeekRig &r) { test::seed(*r.spotify).setSeeking(true); }, QStringLiteral("Seeking…")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new rig for each row keeps an advanced clock, an edited snapshot or a seeded flag from
        // reaching the next row.
        SeekRig rig;
        if (row.prepare)
            row.prepare(rig);
        EXPECT_EQ(rig.spotify->seekUnavailableReason(), row.reason);
    }
}

TEST(SpotifyStoreSeek, ShownPosition)
{
    SeekRig rig;
    SpotifyStore &s = *rig.spotify;
    // The stamp is read again at each call, so the offsets stay relative to the snapshot the store
    // holds at that moment.
    const auto at = [&](std::chrono::milliseconds later) { return s.playbackReceivedAt() + later; };
    EXPECT_EQ(s.positionMS(at(1500ms)), kStartMS + 1500);
    EXPECT_EQ(s.positionMS(at(-1000ms)), kStartMS); // a time before the snapshot adds nothing
    EXPECT_EQ(s.positionMS(at(1h)), kDurationMS);    // stops at the end

    s.previewSeek(100000);
    EXPECT_EQ(s.positionMS(at(1500ms)), 100000);
    // A preview of another track is not shown; the next drag step drops it.
    rig.editSnapshot([](SpotifyPlaybackState &state) { state.item->value->uri = QStringLiteral("spotify:track:other"); });
    EXPECT_EQ(s.positionMS(at(0ms)), kStartMS);
    s.previewSeek(120000);
    EXPECT_FALSE(s.previewMS());

    // Elapsed time counts while Spotify says it is playing; ten seconds into a pause, or with the
    // flag missing, the reported start position still stands.
    rig.editSnapshot([](SpotifyPlaybackState &state) { state.isPlaying = false; });
    EXPECT_EQ(s.positionMS(at(10s)), kStartMS);
    rig.editSnapshot([](SpotifyPlaybackState &state) { state.isPlaying.reset(); });
    EXPECT_EQ(s.positionMS(at(10s)), kStartMS);

    test::seed(s).setPlayback(std::nullopt);
    EXPECT_EQ(s.positionMS(at(10s)), 0);
}

TEST(SpotifyStoreSeek, PreviewFollowsTheDragWithinTheTrack)
{
    struct Row {
        double position;
        std::optional<double> preview;
    };
    // Finite positions are clamped to the track: -20 becomes 0 and 246000 becomes 241000, while a
    // fraction is kept. NaN and infinity have no place on the track and drop the preview.
    const QList<Row> rows{
        {100000.5, 100000.5},
        {-20, 0},
        {kDurationMS + 5000.0, double(kDurationMS)},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Row &row : rows) {
        SeekRig rig;
        // Starts with a valid preview, so the rows with no expected value show that it is taken
        // away and not just that none was made.
        rig.spotify->previewSeek(5000);
        rig.spotify->previewSeek(row.position);
        EXPECT_EQ(rig.spotify->previewMS(), row.preview) << row.position;
        EXPECT_EQ(rig.spotify->previewTrack().has_value(), row.preview.has_value());
    }
    SeekRig seeking;
    // While a commit runs, a drag step is ignored, so the slider keeps the position being sent.
    test::seed(*seeking.spotify).setSeeking(true);
    seeking.spotify->previewSeek(1000);
    EXPECT_FALSE(seeking.spotify->previewMS());
}

TEST(SpotifyStoreSeek, CommitOutcomes)
{
    const QString changed = QStringLiteral("Playback changed. Choose a position again.");
    const QString unconfirmed = QStringLiteral("Spotify has not confirmed the new position. Showing reported playback.");
    struct Row {
        const char *name;
        double preview;
        std::function<void(SeekRig &)> prepare;   // before the commit
        std::function<void(SeekRig &)> meanwhile; // while Spotify holds the seek
        QList<qint64> sent;
        std::optional<QString> message;
        QList<double> sleeps;
        bool snapshot; // the store still holds a snapshot afterwards
        bool signedIn = true;
    };
    // A row with nothing sent ends at the read the commit makes before it seeks. 900000 is
    // previewed as 241000 and sent as 240999. With 100000 sent, a reported 102000 is 2000 ms off
    // and confirms; 102001 does not, and the store gives up after two waits of 0.35 s. A change of
    // the receiver's track or a cancelled preview during the seek ends the commit with no message.
    const QList<Row> rows{
        {"confirmed at once", 100000, {}, {}, {100000}, {}, {}, true},
        {"beyond the end", 900000, {}, {}, {kDurationMS - 1}, {}, {}, true},
        {"2000 ms off still confirms", 100000, [](SeekRig &r) { r.service->reportedPositionMS = 102000; }, {},
         {100000}, {}, {}, true},
        {"never confirmed", 100000, [](SeekRig &r) { r.service->reportedPositionMS = 102001; }, {}, {100000},
         unconfirmed, {0.35, 0.35}, true},
        {"nothing playing on the first read", 100000, [](SeekRig &r) { r.service->emptyPlayback = true; }, {}, {},
         changed, {}, false},
        {"seeking forbidden on the first read", 100000, [](SeekRig &r) { r.service->seekRestricted = true; }, {}, {},
         changed, {}, true},
        {"another track on the confirmation read", 100000, {},
         [](SeekRig &r) { r.service->nowPlaying = MockSpotifyService::fixtureTracks().at(5); }, {100000}, changed, {},
         true},
        {"a phone took over", 100000, {},
         [](SeekRig &r) {
             for (SpotifyDevice &device : *r.service->deviceList)
                 device.isActive = device.deviceID == QStringLiteral("phone");
         },
         {100000}, changed, {}, false},
        {"the first read fails", 100000,
         [](SeekRig &r) { r.service->playbackError = SpotifyError::network(QStringLiteral("offline")); }, {}, {},
         QStringLiteral("Could not seek: ") + SpotifyError::network(QStringLiteral("offline")).errorDescription(), {},
         true},
        {"the seek is refused", 100000, [](SeekRig &r) { r.service->seekError = SpotifyError::premiumRequired(); }, {},
         {100000}, QStringLiteral("Could not seek: Playing needs Spotify Premium."), {}, true},
        {"the sign-in is gone", 100000, {},
         [](SeekRig &r) { r.service->seekError = SpotifyError::notSignedIn(); r.service->signedIn = false; }, {100000},
         QStringLiteral("Could not seek: Sign in to Spotify in Settings."), {}, true, false},
        {"the receiver shows another track", 100000, {},
         [](SeekRig &r) { r.changeReceiverTrack(QStringLiteral("Dawn")); }, {100000}, {}, {}, true},
        {"the preview is cancelled", 100000, {}, [](SeekRig &r) { r.spotify->cancelSeekPreview(); }, {100000}, {}, {},
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SeekRig rig;
        SpotifyStore &s = *rig.spotify;
        s.setSeekMessage(QStringLiteral("earlier"));
        // The preview is made before the row's preparation, while the snapshot is good, so what
        // the row changes is met by the commit and not by the drag.
        s.previewSeek(row.preview);
        if (row.prepare)
            row.prepare(rig);
        // The gate has to be in place before the commit: the task starts running at the call and
        // stops at the first answer that is held.
        Gate &gate = rig.holdNext(QStringLiteral("seek"));
        auto commit = s.commitSeek();
        if (gate.waiting) {
            EXPECT_TRUE(s.seeking());
            EXPECT_EQ(s.seekUnavailableReason(), QStringLiteral("Seeking…"));
            EXPECT_FALSE(s.seekMessage());
            // The slider shows exactly what is sent.
            EXPECT_EQ(s.previewMS(), double(rig.seekTargets().value(0)));
            // Neither a preview nor a second commit changes a running one.
            s.previewSeek(5);
            // The second commit has to return by itself: the first still waits at a gate that
            // opens further down.
            await(s.commitSeek());
            EXPECT_EQ(s.previewMS(), double(rig.seekTargets().value(0)));
            if (row.meanwhile)
                row.meanwhile(rig);
        }
        gate.open();
        await(std::move(commit));

        EXPECT_EQ(rig.seekTargets(), row.sent);
        EXPECT_EQ(s.seekMessage(), row.message);
        EXPECT_EQ(rig.sleeps, row.sleeps);
        EXPECT_EQ(s.playback().has_value(), row.snapshot);
        EXPECT_EQ(s.isSignedIn(), row.signedIn);
        EXPECT_FALSE(s.seeking());
        EXPECT_FALSE(s.previewMS());
        EXPECT_FALSE(s.previewContext());
    }
}

TEST(SpotifyStoreSeek, ACommitThatCannotStartOnlyDropsThePreview)
{
    struct Row {
        const char *name;
        std::function<void(SeekRig &)> prepare;
    };
    // Each case fails a different condition: nothing to send, a preview whose situation no longer
    // holds because the receiver shows another track, and a snapshot 30 s old, past the 25 s
    // limit.
    const QList<Row> rows{
        {"no preview", {}},
        {"the situation changed", [](SeekRig &r) {
             r.spotify->previewSeek(1000);
             r.changeReceiverTrack(QStringLiteral("Dawn"));
         }},
        {"seeking became unavailable", [](SeekRig &r) {
             r.spotify->previewSeek(1000);
             r.storeRig.time.advance(30s);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SeekRig rig;
        SpotifyStore &s = *rig.spotify;
        s.setSeekMessage(QStringLiteral("earlier"));
        if (row.prepare)
            row.prepare(rig);
        // Read after the preparation, so the one step counted is the commit's own.
        const qint64 revision = s.seekRevision();
        await(s.commitSeek());
        EXPECT_EQ(s.seekRevision(), revision + 1);
        // A commit that runs clears the earlier message when it starts; one that cannot start
        // leaves it.
        EXPECT_EQ(s.seekMessage(), QStringLiteral("earlier"));
        EXPECT_FALSE(s.previewMS());
        EXPECT_TRUE(rig.seekTargets().isEmpty());
    }
}

TEST(SpotifyStoreSeek, ACancelledCommitEndsQuietly)
{
    SeekRig rig;
    SpotifyStore &s = *rig.spotify;
    s.previewSeek(100000);
    Gate &gate = rig.holdNext(QStringLiteral("seek"));
    CancelToken token;
    // The commit gets a copy of the token, and cancelling the test's copy reaches it. The cancel
    // lands while the seek is held, after the position was sent.
    auto commit = s.commitSeek(token);
    token.cancel();
    gate.open();
    await(std::move(commit));
    EXPECT_FALSE(s.seekMessage());
    EXPECT_FALSE(s.seeking());
    EXPECT_FALSE(s.previewMS());
    // A confirmation read would make three; after the cancel the store does not ask again.
    EXPECT_EQ(rig.answers.value(QStringLiteral("playbackState")), 2); // the snapshot's and the first read
}
