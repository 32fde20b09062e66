// Playing on the receiver through the Spotify store: finding the receiver among Spotify's
// devices (waking its Spotify input once, else handing off to Spotify), the track list's play
// request, and the user's choice of device.

#include "SpotifyStoreRig.h"

#include "spotify/SpotifyError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

using Call = MockSpotifyCall;

// When Spotify lists the receiver: always, only once the fixture receiver is on its Spotify
// input (as a real receiver shows up), or never.
enum class Listing { always, onSpotifyInput, never };

// The callback decides anew whenever the mock asks for the receiver's name, so an input switch
// during a play makes the receiver appear in the next device load. It holds the rig by reference
// and must not outlive it.
void listReceiver(SpotifyStoreRig &rig, Listing listing)
{
    rig.service->receiverName = [&rig, listing]() -> std::optional<QString> {
        // The input is read from the fixture receiver, not from the store, so the device turns up
        // only after the command has really arrived there.
        const bool listed = listing == Listing::always
            || (listing == Listing::onSpotifyInput && rig.receiver->status[Zone::main].input == QStringLiteral("spotify"));
        return listed ? rig.store->networkName() : std::nullopt;
    };
}

// The number runs through id, name and uri, so track(3) has id t3 and uri spotify:track:t3, and
// lists built from it have no duplicates.
SpotifyTrack track(int n)
{
    const QString id = QStringLiteral("t%1").arg(n);
    return SpotifyTrack{id, QStringLiteral("Track %1").arg(n), QStringLiteral("spotify:track:") + id,
                        180000, std::nullopt, std::nullopt};
}

const QString kHandoffMessage =
    QStringLiteral("Den isn't in Spotify's device list. Choose Den in Spotify, then try again.");

} // namespace

// Each row follows one play from device lookup to outcome. A chosen device that is still listed
// wins; otherwise the receiver is looked for. If it isn't listed and isn't on its Spotify input,
// the store switches the input, waits once and loads the devices again. If it is still missing,
// the play turns into a hand-off with a message.
TEST(SpotifyStorePlay, TheRoadToTheReceiver)
{
    struct Row {
        const char *name;
        QString input;
        Listing listing;
        std::optional<QString> chosen;
        std::function<void(SpotifyStoreRig &)> prepare;
        QList<double> sleeps;
        QStringList inputCommands;
        std::optional<QString> playedOn; // absent: no play request
        std::optional<QString> message;
        int handoffs;
    };
    const QString spotify = QStringLiteral("spotify");
    const QString hdmi = QStringLiteral("hdmi1");
    const QString receiverID = QStringLiteral("receiver");
    // In "woken, then listed" the receiver starts on hdmi1, so the first load misses it. One input
    // command and one 2.5 second wait follow, the second load finds it, and the play goes to
    // "receiver". "On Spotify, not listed" skips the wake because the input is already right, and
    // hands off at once.
    const QList<Row> rows{
        {"on Spotify and listed", spotify, Listing::always, {}, {}, {}, {}, receiverID, {}, 0},
        {"woken, then listed", hdmi, Listing::onSpotifyInput, {}, {}, {2.5}, {spotify}, receiverID, {}, 0},
        {"woken, never listed", hdmi, Listing::never, {}, {}, {2.5}, {spotify}, {}, kHandoffMessage, 1},
        {"on Spotify, not listed: no wake", spotify, Listing::never, {}, {}, {}, {}, {}, kHandoffMessage, 1},
        {"no network name", hdmi, Listing::never, {},
         [](SpotifyStoreRig &rig) { rig.setNetworkName(std::nullopt); }, {2.5}, {spotify}, {},
         QStringLiteral("The receiver isn't in Spotify's device list. Choose The receiver in Spotify, then try again."), 1},
        {"chosen device left the list", spotify, Listing::always, QStringLiteral("gone"), {}, {}, {}, receiverID, {}, 0},
        {"chosen phone", hdmi, Listing::never, QStringLiteral("phone"), {}, {}, {}, QStringLiteral("phone"), {}, 0},
        {"second device load fails during the wake", hdmi, Listing::never, {},
         [](SpotifyStoreRig &rig) { rig.onSleep = [&rig] { rig.service->signedIn = false; }; }, {2.5}, {spotify}, {},
         kHandoffMessage, 1},
        {"device list fails", spotify, Listing::always, {},
         [](SpotifyStoreRig &rig) { rig.service->signedIn = false; }, {}, {}, {},
         QStringLiteral("Sign in to Spotify in Settings."), 0},
        {"play refused", spotify, Listing::always, {},
         [](SpotifyStoreRig &rig) { rig.service->playError = SpotifyError::premiumRequired(); }, {}, {}, receiverID,
         QStringLiteral("Playing needs Spotify Premium."), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig;
        // Both sides get the same input: the rig's setting and the fixture status that
        // listReceiver consults. If they differed, a row could list the receiver without the wake
        // it is meant to need.
        rig.setInput(row.input);
        rig.receiver->status[Zone::main].input = row.input;
        listReceiver(rig, row.listing);
        test::seed(*rig.spotify).setChosenDeviceID(row.chosen);
        // Runs after the listing and the chosen device are in place, so a row can override them,
        // for example by taking the network name away or signing the service out.
        if (row.prepare)
            row.prepare(rig);
        QList<bool> busyStates;
        // Connected before the play so that both changes are caught. The expected pair of true
        // then false also shows that busy is released on the failing paths and isn't signalled
        // twice.
        QObject::connect(rig.spotify.get(), &SpotifyStore::busyChanged, [&] { busyStates.append(rig.spotify->busy()); });

        await(rig.spotify->play(SpotifyPlayRequest::context(QStringLiteral("spotify:playlist:p1"), 2)));

        EXPECT_EQ(rig.sleeps, row.sleeps);
        EXPECT_EQ(rig.inputCommands(), row.inputCommands);
        const QList<Call> plays = rig.calls(Call::Kind::play);
        // A refused play still counts as one request, since the refusal comes from the service.
        // The assert also protects the index below.
        ASSERT_EQ(plays.size(), row.playedOn ? 1 : 0);
        if (row.playedOn) {
            EXPECT_EQ(plays[0].deviceID, row.playedOn);
            EXPECT_EQ(plays[0].request, SpotifyPlayRequest::context(QStringLiteral("spotify:playlist:p1"), 2));
        }
        EXPECT_EQ(rig.spotify->message(), row.message);
        EXPECT_EQ(rig.opener->opened.size(), row.handoffs);
        EXPECT_EQ(busyStates, (QList<bool>{true, false}));
        // Only a play that went through reads what is now playing.
        const bool played = row.playedOn && !rig.service->playError;
        EXPECT_EQ(rig.spotify->nowPlayingRevision(), played ? 1 : 0);
    }
}

// The store already knows it is signed out and stops before becoming busy or calling the service.
// In the table's "device list fails" row the sign-in goes away behind its back, so there busy does
// change and the error comes from the device load.
TEST(SpotifyStorePlay, SignedOutPlayOnlySaysSo)
{
    SpotifyStoreRig rig(false);
    await(rig.spotify->play(SpotifyPlayRequest::context(QStringLiteral("spotify:album:a1"))));
    EXPECT_EQ(rig.spotify->message(), QStringLiteral("Sign in to Spotify in Settings."));
    EXPECT_FALSE(rig.spotify->busy());
    EXPECT_TRUE(rig.service->calls.isEmpty());
}

// A playlist or album plays as a context, by its own uri. Liked Songs is sent as the uris of its
// loaded tracks, and search results make no request through this path.
TEST(SpotifyStorePlay, TrackListRequests)
{
    using S = SpotifyStore;
    QList<SpotifyTrack> liked;
    QList<QString> likedURIs;
    // A list this long shows that all 120 loaded uris are sent and the position still counts from
    // the first of them, not from a shortened window.
    for (int n = 0; n < 120; ++n) {
        liked.append(track(n));
        likedURIs.append(track(n).uri);
    }
    const SpotifyPlaylist playlist = MockSpotifyService::fixturePlaylists().first();
    const SpotifyAlbum album = MockSpotifyService::fixtureAlbums().first();
    struct Row {
        S::Section section;
        QList<SpotifyTrack> tracks;
        std::optional<qint64> position;
        std::optional<SpotifyPlayRequest> request;
    };
    // Position 3 in a playlist with one loaded row is passed on as it is, because the position
    // belongs to the whole context. Empty Liked Songs still produces a request, with no tracks in
    // it.
    const QList<Row> rows{
        {S::Section::of(playlist), {track(1)}, 3, SpotifyPlayRequest::context(playlist.uri, 3)},
        {S::Section::of(album), {}, std::nullopt, SpotifyPlayRequest::context(album.uri)},
        {S::Section::liked(), liked, 7, SpotifyPlayRequest::tracks(likedURIs, 7)},
        {S::Section::liked(), {}, std::nullopt, SpotifyPlayRequest::tracks({})},
        {S::Section::search(), {track(1)}, 0, std::nullopt},
    };
    for (const Row &row : rows) {
        SpotifyStoreRig rig;
        test::seed(*rig.spotify).setTrackList(S::TrackList{row.section, row.tracks, std::nullopt, false, std::nullopt});
        await(rig.spotify->playTrackList(row.position));
        const QList<Call> plays = rig.calls(Call::Kind::play);
        ASSERT_EQ(plays.size(), row.request ? 1 : 0) << row.section.position();
        if (row.request) {
            EXPECT_EQ(plays[0].request, row.request);
        } else {
            EXPECT_FALSE(rig.spotify->busy());
        }
    }
    // Without a shown track list there is nothing to play, so not even the device list is asked
    // for.
    SpotifyStoreRig without;
    await(without.spotify->playTrackList(0));
    EXPECT_TRUE(without.service->calls.isEmpty());
}

TEST(SpotifyStorePlay, ChoosingADevice)
{
    const SpotifyDevice phone = MockSpotifyService::fixtureDevices().at(1); // active
    const SpotifyDevice mac = MockSpotifyService::fixtureDevices().at(0);
    // With no id there is nothing a transfer could address. The store remembers the name "Kitchen"
    // as the choice and sends no transfer.
    const SpotifyDevice nameOnly{std::nullopt, QStringLiteral("Kitchen"), QStringLiteral("Speaker"), false,
                                 std::nullopt, std::nullopt};
    struct Row {
        const char *name;
        // A function rather than a device, because the receiver's entry exists only once the row's
        // own rig has loaded its devices.
        std::function<SpotifyDevice(SpotifyStoreRig &)> pick;
        std::function<void(SpotifyStoreRig &)> prepare;
        std::optional<QString> chosen;
        QStringList inputCommands;
        std::optional<QString> transferredTo;
        int deviceLoads; // after the first
        std::optional<QString> message;
    };
    const auto theReceiver = [](SpotifyStoreRig &rig) { return *rig.spotify->receiverDevice(); };
    // Choosing the receiver clears the chosen id, since the receiver is the default target, and
    // switches its input to Spotify. Another device is stored by id. Playback moves only if a
    // different device is active, and a completed transfer is followed by one more device load.
    const QList<Row> rows{
        {"the receiver while the phone plays", theReceiver, {}, {}, {QStringLiteral("spotify")},
         QStringLiteral("receiver"), 1, {}},
        {"the mac while the phone plays", [&](SpotifyStoreRig &) { return mac; }, {}, QStringLiteral("mac"), {},
         QStringLiteral("mac"), 1, {}},
        {"the device that already plays", [&](SpotifyStoreRig &) { return phone; }, {}, QStringLiteral("phone"), {}, {},
         0, {}},
        {"nothing plays", [&](SpotifyStoreRig &) { return mac; },
         [](SpotifyStoreRig &rig) {
             // Works on a copy of the loaded devices and seeds it back, leaving the list intact
             // except that no device is active.
             QList<SpotifyDevice> idle = rig.spotify->devices();
             for (SpotifyDevice &device : idle)
                 device.isActive = false;
             test::seed(*rig.spotify).setDevices(idle);
         },
         QStringLiteral("mac"), {}, {}, 0, {}},
        {"a device without an id", [&](SpotifyStoreRig &) { return nameOnly; }, {}, QStringLiteral("Kitchen"), {}, {}, 0,
         {}},
        {"the transfer fails", [&](SpotifyStoreRig &) { return mac; },
         [](SpotifyStoreRig &rig) { rig.service->signedIn = false; }, QStringLiteral("mac"), {}, {}, 0,
         QStringLiteral("Sign in to Spotify in Settings.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig;
        // Away from the Spotify input, so that choosing the receiver has a switch to make and a
        // stray switch in the other rows would show up.
        rig.setInput(QStringLiteral("hdmi1"));
        ASSERT_TRUE(await(rig.spotify->loadDevices()));
        if (row.prepare)
            row.prepare(rig);
        // Taken after the setup load, so the difference below counts only what choosing the device
        // caused.
        const int loadsBefore = rig.answers.value(QStringLiteral("devices"));

        await(rig.spotify->chooseDevice(row.pick(rig)));

        // In the failing row the choice stays "mac" although the transfer didn't happen: the
        // device is remembered before the service is asked.
        EXPECT_EQ(rig.spotify->chosenDeviceID(), row.chosen);
        EXPECT_EQ(rig.inputCommands(), row.inputCommands);
        const QList<Call> transfers = rig.calls(Call::Kind::transfer);
        ASSERT_EQ(transfers.size(), row.transferredTo ? 1 : 0);
        if (row.transferredTo) {
            // The true asks Spotify to start playing on the new device, not merely to make it
            // active.
            EXPECT_EQ(transfers[0], Call::transfer(*row.transferredTo, true));
        }
        EXPECT_EQ(rig.answers.value(QStringLiteral("devices")) - loadsBefore, row.deviceLoads);
        EXPECT_EQ(rig.spotify->message(), row.message);
    }
}

// After a play the store reads what plays; a Spotify that has not started yet shows the old state.
TEST(SpotifyStorePlay, WhatPlaysAfterAPlay)
{
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred);
        SpotifyStoreRig rig;
        // Set, the mock accepts the play but goes on reporting the previous state, so the read
        // that follows finds the old track.
        rig.service->deferPlayConfirmation = deferred;
        await(rig.spotify->play(SpotifyPlayRequest::context(QStringLiteral("spotify:playlist:p1"), 2)));
        const SpotifyStore &s = *rig.spotify;
        EXPECT_EQ(rig.calls(Call::Kind::play).size(), 1);
        EXPECT_FALSE(s.busy());
        if (deferred) {
            EXPECT_EQ(s.nowPlaying(), MockSpotifyService::fixtureTracks().at(0));
            // The state read back isn't playback on the receiver, so the track is known while
            // playback stays empty and upNext says so.
            EXPECT_FALSE(s.playback());
            EXPECT_EQ(s.upNext(), QStringLiteral("Not playing on this receiver"));
        } else {
            // The request started at position 2, which counts from zero, so the third song of p1
            // is expected.
            EXPECT_EQ(s.nowPlaying(), rig.service->playlistSongs.value(QStringLiteral("p1")).at(2));
            ASSERT_TRUE(s.playback());
            EXPECT_EQ(s.playback()->device->deviceID, QStringLiteral("receiver"));
            EXPECT_EQ(s.currentPlaylist()->id, QStringLiteral("p1"));
            // The playback's context must match the key the store holds for it; currentPlaylist
            // resolving to p1 shows that context tied to a known playlist.
            EXPECT_EQ(s.playbackContext(), s.playbackContextKey());
        }
    }
}
