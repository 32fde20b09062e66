// The fixture Spotify service, scenario by scenario on a fresh service each: what it answers,
// what it changes, what it logs, and how its injected errors and hooks behave.

#include "SpotifyTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "tests/support/Await.h"

#include <functional>

using namespace tw;
using namespace tw::test;

namespace {

using Mock = MockSpotifyService;
using Call = MockSpotifyCall;
using Type = SpotifySearchType;

// What a task threw, if it was a SpotifyError; fails the test for anything else.
template <class T>
std::optional<SpotifyError> failure(QCoro::Task<T> task)
{
    try {
        // The task is moved because a QCoro task cannot be copied. Its result is dropped, since
        // only the exception matters here.
        test::await(std::move(task));
    } catch (const SpotifyError &error) {
        return error;
    } catch (...) {
        // This marks the test as failed without leaving the function, which then returns no error
        // to the caller.
        ADD_FAILURE() << "threw something other than a SpotifyError";
    }
    // A task that finishes normally also ends here, so comparing the result with an expected error
    // fails as it should.
    return std::nullopt;
}

QStringList names(const QList<SpotifyTrack> &tracks)
{
    QStringList out;
    for (const SpotifyTrack &track : tracks)
        out.append(track.name);
    return out;
}

QString uriOf(const char *trackID)
{
    return QStringLiteral("spotify:track:") + QString::fromLatin1(trackID);
}

QString nowPlayingName(const Mock &mock)
{
    // Nothing playing becomes an empty name, so a comparison fails with a readable message and no
    // empty optional is dereferenced.
    return mock.nowPlaying ? mock.nowPlaying->name : QString();
}

// Fixture playback on the iPhone, as a fresh service reports it.
void expectFreshPlayback(Mock &mock)
{
    const auto state = await(mock.playbackState());
    // A failed ASSERT returns from this helper only; the scenario that called it carries on with
    // its next step.
    ASSERT_TRUE(state);
    EXPECT_EQ(state->progressMS, 62000);
    EXPECT_EQ(state->isPlaying, true);
    ASSERT_TRUE(state->actions);
    EXPECT_EQ(state->actions->seeking, false);
    EXPECT_FALSE(state->actions->disallows);
    EXPECT_EQ(state->device ? state->device->identity() : QString(), QStringLiteral("phone"));
    EXPECT_FALSE(state->context);
    // Two layers can be empty, the item and the value inside it, and both are checked before the
    // name is read.
    ASSERT_TRUE(state->item && state->item->value);
    EXPECT_EQ(state->item->value->name, QStringLiteral("Midnight Drive"));
}

struct Scenario {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char *name;
    bool signedIn;
    // Receives a service built for this scenario alone and may change it freely.
    std::function<void(Mock &)> run;
};

class MockSpotifyScenario : public testing::TestWithParam<Scenario> {};

TEST_P(MockSpotifyScenario, Runs)
{
    // The service is built anew for each parameter, so edits to playlists, hooks or errors do not
    // carry over. The receiver's name comes from a callback, which scenarios can replace later.
    Mock mock(GetParam().signedIn, [] { return std::optional<QString>(QStringLiteral("Living Room")); });
    GetParam().run(mock);
}

const Scenario kScenarios[] = {
    {"freshSignedIn", true, [](Mock &mock) {
         expectFreshPlayback(mock);
         const SpotifyQueue queue = await(mock.queue());
         EXPECT_FALSE(queue.currentlyPlaying);
         // The queue lists what comes next, the second fixture track, and leaves the current track
         // out.
         EXPECT_EQ(names(lossyValues(queue.queue)), QStringList({"Low Tide"}));
         EXPECT_EQ(lossyValues(queue.queue), QList<SpotifyTrack>{Mock::fixtureTracks()[1]});
         EXPECT_EQ(names(await(mock.likedSongs(0)).items), QStringList({"Midnight Drive"}));
         // The offset of 30 has no effect here: the reply holds all four playlists and reports
         // offset 0.
         const auto playlists = await(mock.myPlaylists(30));
         EXPECT_EQ(identities(playlists.items), QStringList({"p1", "p2", "p3", "p4"}));
         EXPECT_EQ(playlists.total, 4);
         EXPECT_EQ(playlists.offset, 0);
         EXPECT_EQ(playlists.next, std::nullopt);
         // The receiver is put in front of the fixture devices, so the indexes used further down
         // are 0 for receiver, 1 for mac and 2 for phone.
         EXPECT_EQ(identities(await(mock.devices())), QStringList({"receiver", "mac", "phone"}));
         // Tracks are chosen by the album they carry, which is why t9 and t12 appear next to t1,
         // t4 and t7.
         EXPECT_EQ(identities(await(mock.albumTracks(Mock::fixtureAlbums()[0], 0)).items),
                   QStringList({"t1", "t4", "t7", "t9", "t12"}));
         EXPECT_EQ(mock.userName(), QStringLiteral("Mock Listener"));
         // None of the reads above leaves an entry in the call log.
         EXPECT_TRUE(mock.calls.isEmpty());
     }},
    {"signedOutRefusesBeforeRecording", false, [](Mock &mock) {
         // The user id is available when signed out, but the display name is not.
         EXPECT_EQ(mock.userID(), QStringLiteral("mock-user"));
         EXPECT_EQ(mock.userName(), std::nullopt);
         const auto notSignedIn = std::optional<SpotifyError>(SpotifyError::notSignedIn());
         EXPECT_EQ(failure(mock.search("song", {Type::track}, 0)), notSignedIn);
         EXPECT_EQ(failure(mock.myPlaylists(0)), notSignedIn);
         EXPECT_EQ(failure(mock.playlistItems("p1", 0)), notSignedIn);
         EXPECT_EQ(failure(mock.albumTracks(Mock::fixtureAlbums()[0], 0)), notSignedIn);
         EXPECT_EQ(failure(mock.likedSongs(0)), notSignedIn);
         EXPECT_EQ(failure(mock.createPlaylist("x")), notSignedIn);
         EXPECT_EQ(failure(mock.addToPlaylist("p1", {uriOf("t2")})), notSignedIn);
         EXPECT_EQ(failure(mock.removeFromPlaylist("p1", {uriOf("t1")})), notSignedIn);
         EXPECT_EQ(failure(mock.devices()), notSignedIn);
         EXPECT_EQ(failure(mock.play(SpotifyPlayRequest::context("spotify:playlist:p1"), std::nullopt)), notSignedIn);
         EXPECT_EQ(failure(mock.transfer("phone", true)), notSignedIn);
         EXPECT_EQ(failure(mock.playbackState()), notSignedIn);
         EXPECT_EQ(failure(mock.seek("phone", 1)), notSignedIn);
         EXPECT_EQ(failure(mock.queue()), notSignedIn);
         EXPECT_EQ(failure(mock.playlist("p1")), notSignedIn);
         // The sign-in check comes before logging and before any change: no call was recorded and
         // p1 still has its nine songs.
         EXPECT_TRUE(mock.calls.isEmpty());
         EXPECT_EQ(mock.playlistSongs.value("p1").size(), 9);
         // The library calls answer signed out too.
         await(mock.setSaved(uriOf("t2"), true));
         EXPECT_TRUE(await(mock.isSaved(uriOf("t2"))));
         // Setting the saved state is logged, while asking for it is not.
         EXPECT_EQ(mock.calls, QList<Call>{Call::setSaved(uriOf("t2"), true)});
         await(mock.setSaved(uriOf("t1"), false));
         EXPECT_FALSE(await(mock.isSaved(uriOf("t1"))));
     }},
    {"signInAndOut", false, [](Mock &mock) {
         // Space, tab, no-break space and em space are all trimmed, which leaves no id. The text
         // goes through fromUtf8 because the last two are not ASCII.
         EXPECT_EQ(failure(mock.signIn(QString::fromUtf8(" \t\u00A0\u2003"))), SpotifyError::noClientID());
         EXPECT_FALSE(mock.isSignedIn());
         // The padding is accepted because a non-empty id remains after trimming.
         await(mock.signIn("  client-id  "));
         EXPECT_TRUE(mock.isSignedIn());
         await(mock.createPlaylist("Keep"));
         mock.signOut();
         EXPECT_FALSE(mock.isSignedIn());
         EXPECT_EQ(mock.calls.size(), 1);
         // Signing out keeps both the log and the data: four fixture playlists plus "Keep" make
         // five.
         EXPECT_EQ(mock.playlists.size(), 5);
         // A line break is not trimmed, so it counts as an id.
         await(mock.signIn("\n"));
         EXPECT_TRUE(mock.isSignedIn());
         EXPECT_EQ(mock.userID(), QStringLiteral("mock-user"));
     }},
    {"searchSongPages", true, [](Mock &mock) {
         const auto first = await(mock.search("song", {Type::track}, 0));
         ASSERT_TRUE(first.tracks);
         // One fixture title contains "song", and the 24 generated tracks follow it: 1 + 24 = 25,
         // served ten at a time.
         EXPECT_EQ(first.tracks->total, 25);
         EXPECT_EQ(first.tracks->items.size(), 10);
         EXPECT_EQ(first.tracks->items[0].name, QStringLiteral("Harbor Song"));
         EXPECT_EQ(first.tracks->items[1].name, QStringLiteral("Song 13"));
         EXPECT_EQ(first.tracks->next, QStringLiteral("mock://next"));
         // Kinds that were not asked for are absent from the reply, not present as empty pages.
         EXPECT_FALSE(first.playlists || first.albums || first.artists);
         // Harbor Song has index 0 and Song 13 index 1, so index 20 is Song 32 and five tracks
         // remain.
         const auto last = await(mock.search("song", {Type::track}, 20));
         EXPECT_EQ(names(last.tracks->items), QStringList({"Song 32", "Song 33", "Song 34", "Song 35", "Song 36"}));
         EXPECT_EQ(last.tracks->next, std::nullopt);
         EXPECT_EQ(mock.calls, (QList<Call>{Call::search("song", {Type::track}, 0), Call::search("song", {Type::track}, 20)}));
     }},
    {"searchEmptyQuery", true, [](Mock &mock) {
         const auto reply = await(mock.search("", {Type::track}, 0));
         // An empty query matches all twelve fixture tracks, and two generated ones are added.
         EXPECT_EQ(reply.tracks->total, 14);
         // Indexes 10 and 11 are the last two fixture tracks, then the generated pair begins.
         const auto rest = await(mock.search("", {Type::track}, 10));
         EXPECT_EQ(names(rest.tracks->items), QStringList({"Amber Steps", "Glass Orbit", "Song 13", "Song 14"}));
     }},
    {"searchOwlsPlaylistsAndArtists", true, [](Mock &mock) {
         const auto reply = await(mock.search("owls", {Type::playlist, Type::artist}, 0));
         EXPECT_FALSE(reply.tracks || reply.albums);
         ASSERT_TRUE(reply.playlists && reply.artists);
         EXPECT_EQ(identities(reply.playlists->items), QStringList({"s1", "s2"}));
         EXPECT_EQ(reply.playlists->items[0].name, QStringLiteral("Owls Classics"));
         EXPECT_EQ(reply.playlists->items[1].name, QStringLiteral("Owls for Evenings"));
         // Artists and albums are not filtered by the query: "owls" returns the whole artist
         // table, and "anything" the whole album table.
         EXPECT_EQ(reply.artists->items, Mock::fixtureArtists());
         const auto albums = await(mock.search("anything", {Type::album}, 0));
         EXPECT_EQ(albums.albums->items, Mock::fixtureAlbums());
     }},
    {"searchMatchesArtistNamesIgnoringCase", true, [](Mock &mock) {
         const auto reply = await(mock.search("OWLS", {Type::track}, 0));
         // None of the first three titles contains the word; they match through their artist and
         // come before the generated tracks. The log below keeps the query in the caller's own
         // spelling.
         EXPECT_EQ(names(reply.tracks->items),
                   QStringList({"Midnight Drive", "Late Train Home", "Velvet Hours", "Owls 13", "Owls 14"}));
         EXPECT_EQ(mock.calls, QList<Call>{Call::search("OWLS", {Type::track}, 0)});
     }},
    {"playPlaylistOnReceiver", true, [](Mock &mock) {
         // The position counts from 0, so 3 in p2 (t6, t7, t8, t9 and so on) selects t9.
         await(mock.play(SpotifyPlayRequest::context("spotify:playlist:p2", 3), QStringLiteral("receiver")));
         EXPECT_EQ(mock.context, (SpotifyPlaybackContext{"playlist", "spotify:playlist:p2"}));
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Velvet Hours"));
         // The device list is empty until a play goes through. From then on it is a stored copy,
         // with the chosen device as the active one.
         ASSERT_TRUE(mock.deviceList);
         EXPECT_EQ(identities(*mock.deviceList), QStringList({"receiver", "mac", "phone"}));
         EXPECT_EQ((*mock.deviceList)[0], (SpotifyDevice{QStringLiteral("receiver"), "Living Room", "AVR", true, std::nullopt, std::nullopt}));
         EXPECT_FALSE((*mock.deviceList)[1].isActive || (*mock.deviceList)[2].isActive);
         EXPECT_EQ(await(mock.playbackState())->device->identity(), QStringLiteral("receiver"));
         EXPECT_EQ(mock.calls, QList<Call>{Call::play(SpotifyPlayRequest::context("spotify:playlist:p2", 3), QStringLiteral("receiver"))});
         // Stored: a later name of the receiver does not show.
         mock.receiverName = [] { return std::optional<QString>(QStringLiteral("Den")); };
         EXPECT_EQ(await(mock.devices())[0].name, QStringLiteral("Living Room"));
     }},
    {"playPastTheEndTakesTheLast", true, [](Mock &mock) {
         // p1 has nine songs, so position 50 is cut to index 8, which is t9.
         await(mock.play(SpotifyPlayRequest::context("spotify:playlist:p1", 50), QStringLiteral("phone")));
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Velvet Hours"));
     }},
    {"playAlbumKeepsTheTrack", true, [](Mock &mock) {
         // An album sets the context but selects no track, so the current one stays.
         await(mock.play(SpotifyPlayRequest::context("spotify:album:al1"), QStringLiteral("phone")));
         EXPECT_EQ(mock.context, (SpotifyPlaybackContext{"album", "spotify:album:al1"}));
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Midnight Drive"));
         // The context type comes from the middle part of the URI. A text without colons gives an
         // empty type, yet the context is stored.
         await(mock.play(SpotifyPlayRequest::context("odd"), QStringLiteral("phone")));
         EXPECT_EQ(mock.context, (SpotifyPlaybackContext{"", "odd"}));
     }},
    {"playTracks", true, [](Mock &mock) {
         // Sets a context first, so that finding none after the next call shows that playing
         // tracks clears it.
         await(mock.play(SpotifyPlayRequest::context("spotify:playlist:p1"), QStringLiteral("phone")));
         // Index 1 is more2, the second generated track, so generated ids can be played as well as
         // fixture ones.
         await(mock.play(SpotifyPlayRequest::tracks({uriOf("t2"), uriOf("more2")}, 1), QStringLiteral("phone")));
         EXPECT_EQ(mock.context, std::nullopt);
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Song 14"));
         await(mock.play(SpotifyPlayRequest::tracks({uriOf("t2"), uriOf("t3")}, 9), QStringLiteral("phone")));
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Brass Compass"));
         // Playing changes neither the position nor the queued tracks, even after three plays.
         EXPECT_EQ(mock.positionMS, 62000);
         EXPECT_EQ(mock.nextTracks, QList<SpotifyTrack>{Mock::fixtureTracks()[1]});
     }},
    {"playUnknownTrackStillStoresDevices", true, [](Mock &mock) {
         // The URI resolves to no track, so the current one stays, but mac still becomes the
         // active device.
         await(mock.play(SpotifyPlayRequest::tracks({"spotify:track:nope"}), QStringLiteral("mac")));
         EXPECT_EQ(mock.context, std::nullopt);
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Midnight Drive"));
         ASSERT_TRUE(mock.deviceList);
         EXPECT_TRUE((*mock.deviceList)[1].isActive);
     }},
    // A tracks request without uris resolves no track; a negative position counts as 0.
    {"playWithoutUrisOrBeforeTheList", true, [](Mock &mock) {
         await(mock.play(SpotifyPlayRequest::tracks({}, 0), QStringLiteral("phone")));
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Midnight Drive"));
         await(mock.play(SpotifyPlayRequest::tracks({uriOf("t5"), uriOf("t6")}, -1), QStringLiteral("phone")));
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Paper Lanterns"));
         await(mock.play(SpotifyPlayRequest::context("spotify:playlist:p3", -4), QStringLiteral("phone")));
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Amber Steps"));
     }},
    {"playWithoutDevice", true, [](Mock &mock) {
         // Without a device the list is stored with none active, and the playback state then
         // reports no device at all.
         await(mock.play(SpotifyPlayRequest::context("spotify:playlist:p1"), std::nullopt));
         for (const SpotifyDevice &device : *mock.deviceList)
             EXPECT_FALSE(device.isActive) << device.name.toStdString();
         EXPECT_FALSE(await(mock.playbackState())->device);
     }},
    {"playUnconfirmed", true, [](Mock &mock) {
         // The play is accepted and logged, but track, context and device list stay as they were,
         // like a player that has not reacted yet.
         mock.deferPlayConfirmation = true;
         await(mock.play(SpotifyPlayRequest::context("spotify:playlist:p2", 3), QStringLiteral("receiver")));
         EXPECT_EQ(mock.calls.size(), 1);
         EXPECT_FALSE(mock.deviceList);
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Midnight Drive"));
         EXPECT_FALSE(mock.context);
     }},
    {"playError", true, [](Mock &mock) {
         // The injected error stays in force until it is changed, so the second attempt fails too.
         // Both attempts are logged, unlike a refusal for being signed out, and neither changes
         // the state.
         mock.playError = SpotifyError::premiumRequired();
         const auto request = SpotifyPlayRequest::context("spotify:playlist:p2", 3);
         EXPECT_EQ(failure(mock.play(request, QStringLiteral("receiver"))), SpotifyError::premiumRequired());
         EXPECT_EQ(failure(mock.play(request, QStringLiteral("receiver"))), SpotifyError::premiumRequired());
         EXPECT_EQ(mock.calls.size(), 2);
         EXPECT_FALSE(mock.deviceList || mock.context);
         EXPECT_EQ(nowPlayingName(mock), QStringLiteral("Midnight Drive"));
     }},
    {"seekErrorAfterHook", true, [](Mock &mock) {
         int hookRuns = 0;
         // The counter is captured by reference, so it must outlive the hook's runs. The co_return
         // makes the lambda a coroutine, as the hook's type requires.
         mock.beforeSeek = [&hookRuns]() -> QCoro::Task<void> {
             ++hookRuns;
             co_return;
         };
         mock.seekError = SpotifyError::noActiveDevice();
         // The call is logged and the hook runs even though the seek then fails, and the position
         // stays at 62000.
         EXPECT_EQ(failure(mock.seek("phone", 5000)), SpotifyError::noActiveDevice());
         EXPECT_EQ(hookRuns, 1);
         EXPECT_EQ(mock.positionMS, 62000);
         EXPECT_EQ(mock.calls, QList<Call>{Call::seek("phone", 5000)});
     }},
    {"seekAndReportedPosition", true, [](Mock &mock) {
         await(mock.seek("phone", 90000));
         EXPECT_EQ(mock.positionMS, 90000);
         EXPECT_EQ(await(mock.playbackState())->progressMS, 90000);
         // A reported position overrides the real one in what playbackState answers, so the two
         // can be made to disagree.
         mock.reportedPositionMS = 1000;
         EXPECT_EQ(await(mock.playbackState())->progressMS, 1000);
         await(mock.seek("phone", -7)); // not clamped
         EXPECT_EQ(mock.positionMS, -7);
     }},
    {"playbackHookChangesShowNextTime", true, [](Mock &mock) {
         Mock *target = &mock;
         // The hook runs once the reply is already made: the first read still shows the old track
         // as playing, and the second shows the change. It removes itself, so it runs a single
         // time.
         mock.afterPlaybackRead = [target]() -> QCoro::Task<void> {
             target->playing = false;
             target->nowPlaying = std::nullopt;
             target->afterPlaybackRead = nullptr; // the running hook is a copy
             co_return;
         };
         const auto first = await(mock.playbackState());
         EXPECT_EQ(first->isPlaying, true);
         EXPECT_TRUE(first->item);
         const auto second = await(mock.playbackState());
         EXPECT_EQ(second->isPlaying, false);
         EXPECT_FALSE(second->item);
     }},
    {"playbackControls", true, [](Mock &mock) {
         mock.seekRestricted = true;
         EXPECT_EQ(await(mock.playbackState())->actions->seeking, true);
         // These switches have an order: an empty playback wins over the restricted seek set
         // above, and an error wins over the empty playback. The queue has an error of its own.
         mock.emptyPlayback = true;
         EXPECT_EQ(await(mock.playbackState()), std::nullopt);
         mock.playbackError = SpotifyError::rateLimited(3);
         EXPECT_EQ(failure(mock.playbackState()), SpotifyError::rateLimited(3));
         EXPECT_EQ(failure(mock.playbackState()), SpotifyError::rateLimited(3));
         mock.queueError = SpotifyError::network("down");
         EXPECT_EQ(failure(mock.queue()), SpotifyError::network("down"));
         await(mock.transfer("mac", true));
         EXPECT_EQ(mock.calls, QList<Call>{Call::transfer("mac", true)});
         // A transfer is logged and nothing more; it does not store a device list as play does.
         EXPECT_FALSE(mock.deviceList);
     }},
    {"createAndEditPlaylist", true, [](Mock &mock) {
         // The id is built from the number of playlists before the call, four here, which gives
         // new4.
         const SpotifyPlaylist created = await(mock.createPlaylist("Road Trip"));
         EXPECT_EQ(created, (SpotifyPlaylist{"new4", "Road Trip", "spotify:playlist:new4",
                                             SpotifyUserRef{"mock-user", QStringLiteral("Mock Listener")}, std::nullopt, std::nullopt, 0}));
         // A new playlist goes to the front of the list, not to its end.
         EXPECT_EQ(await(mock.myPlaylists(0)).items.first(), created);
         EXPECT_TRUE(await(mock.playlistItems("new4", 0)).items.isEmpty());
         // The unknown URI is skipped when tracks are added, but the log holds the request exactly
         // as it was passed.
         await(mock.addToPlaylist("new4", {uriOf("t3"), "spotify:track:nope", uriOf("more2")}));
         EXPECT_EQ(names(await(mock.playlistItems("new4", 0)).items), QStringList({"Brass Compass", "Song 14"}));
         EXPECT_EQ(await(mock.playlist("new4")).total, 2);
         await(mock.addToPlaylist("new4", {uriOf("t3")}));
         // Adding t3 again is allowed: duplicates are kept and the total goes from 2 to 3.
         EXPECT_EQ(await(mock.playlist("new4")).total, 3);
         EXPECT_EQ(mock.calls, (QList<Call>{Call::create("Road Trip"),
                                            Call::add("new4", {uriOf("t3"), "spotify:track:nope", uriOf("more2")}),
                                            Call::add("new4", {uriOf("t3")})}));
         // The next playlist counts from five.
         EXPECT_EQ(await(mock.createPlaylist("Two")).id, QStringLiteral("new5"));
     }},
    {"removeFromPlaylist", true, [](Mock &mock) {
         await(mock.removeFromPlaylist("p1", {uriOf("t1")}));
         EXPECT_EQ(identities(await(mock.playlistItems("p1", 0)).items),
                   QStringList({"t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}));
         // The playlist's total follows its track list, from nine down to eight.
         EXPECT_EQ(await(mock.playlist("p1")).total, 8);
         // No list: nothing removed, the total of a known playlist becomes absent.
         mock.playlistSongs.remove("p3");
         await(mock.removeFromPlaylist("p3", {uriOf("t1")}));
         EXPECT_EQ(await(mock.playlist("p3")).total, std::nullopt);
         // An id outside the playlists still gets a track list.
         await(mock.addToPlaylist("elsewhere", {uriOf("t1")}));
         EXPECT_EQ(mock.playlistSongs.value("elsewhere").size(), 1);
         // Adding to an unknown id creates a track list but no playlist entry, so the count stays
         // at four.
         EXPECT_EQ(mock.playlists.size(), 4);
     }},
    {"playlistLookup", true, [](Mock &mock) {
         EXPECT_EQ(await(mock.playlist("p4")).name, QStringLiteral("Friday Mix"));
         // For an unknown id the two lookups fail with different errors, so a caller cannot test
         // for just one of them.
         EXPECT_EQ(failure(mock.playlist("nope")), SpotifyError::notSignedIn());
         EXPECT_EQ(failure(mock.playlistItems("nope", 0)), SpotifyError::notYourPlaylist());
     }},
    {"devicesWithoutReceiverName", true, [](Mock &mock) {
         mock.receiverName = [] { return std::optional<QString>(); };
         EXPECT_EQ(identities(await(mock.devices())), QStringList({"mac", "phone"}));
         // An empty name is treated like no name, and the receiver is left out of the list in both
         // cases.
         mock.receiverName = [] { return std::optional<QString>(QString()); };
         EXPECT_EQ(identities(await(mock.devices())), QStringList({"mac", "phone"}));
     }},
};

// The lambda names each test after its scenario, as in
// Scenarios/MockSpotifyScenario.Runs/playTracks, so a single one can be picked with a filter.
// Without it the tests would be numbered by their place in the table.
INSTANTIATE_TEST_SUITE_P(Scenarios, MockSpotifyScenario, testing::ValuesIn(kScenarios),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
