// Signing in and out, the browser sheet, playlists, track lists and search through the Spotify
// store, with the paging rule and answers that arrive after the user moved on or signed out.

#include "SpotifyStoreRig.h"

#include "spotify/SpotifyError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

using S = SpotifyStore;
using Type = SpotifySearchType;
using Call = MockSpotifyCall;

// This returns a reference, so it relies on the fixture list outliving the call. The index has to
// lie within the list, as at() does not allow for a missing entry.
const SpotifyPlaylist &fixturePlaylist(int n)
{
    return MockSpotifyService::fixturePlaylists().at(n);
}

// Order and duplicates are kept, which the track-list test needs when it compares a doubled list.
QStringList trackNames(const QList<SpotifyTrack> &tracks)
{
    QStringList names;
    for (const SpotifyTrack &track : tracks)
        names.append(track.name);
    return names;
}

// The client ID is set first because a blank one ends the sign-in with an error. Awaiting the
// sign-in also covers the first page of playlists that it loads.
void signInAgain(SpotifyStoreRig &rig)
{
    rig.spotify->setClientID(QStringLiteral("client"));
    await(rig.spotify->signIn());
}

} // namespace

TEST(SpotifyStoreBrowse, NextPageOffset)
{
    struct Row {
        qint64 offset;
        int items;
        bool next;
        std::optional<qint64> expected;
    };
    // The next offset is the page's offset plus the items it really held: 100 + 50 gives 150, and
    // 0 + 48 gives 48. Whether there is one depends on the link alone, so a short page can have a
    // successor, and an empty page at 7 gives 7 again.
    const QList<Row> rows{{100, 50, true, 150}, {100, 50, false, std::nullopt}, {0, 48, true, 48}, {7, 0, true, 7}};
    for (const Row &row : rows) {
        SpotifyPage<int> page;
        page.offset = row.offset;
        page.items = QList<int>(row.items, 1);
        if (row.next)
            page.next = QStringLiteral("https://api.spotify.com/v1/next");
        EXPECT_EQ(nextPageOffset(page), row.expected);
    }
}

TEST(SpotifyStoreBrowse, OpeningTheBrowser)
{
    SpotifyStoreRig signedOut(false);
    test::seed(*signedOut.spotify).setMessage(QStringLiteral("old"));
    signedOut.spotify->openBrowser();
    EXPECT_TRUE(signedOut.spotify->browserShown());
    EXPECT_FALSE(signedOut.spotify->message());
    EXPECT_TRUE(signedOut.answers.isEmpty());

    SpotifyStoreRig rig;
    for (int round = 1; round <= 2; ++round) {
        rig.spotify->openBrowser();
        // Opening the browser only starts the requests, so the test waits for the playback state.
        // The devices are counted straight afterwards, so their answer has to be in by then.
        ASSERT_TRUE(waitUntil([&] { return rig.answers.value(QStringLiteral("playbackState")) == round; }));
        // The first page of playlists once; the devices and the playing track every time.
        EXPECT_EQ(rig.answers.value(QStringLiteral("myPlaylists")), 1);
        EXPECT_EQ(rig.answers.value(QStringLiteral("devices")), round);
    }
    EXPECT_EQ(rig.spotify->playlists(), MockSpotifyService::fixturePlaylists());
    EXPECT_EQ(rig.spotify->devices().size(), 3);
    EXPECT_EQ(rig.spotify->nowPlaying(), MockSpotifyService::fixtureTracks().at(0));
}

TEST(SpotifyStoreBrowse, SigningIn)
{
    SpotifyStoreRig rig(false);
    S &s = *rig.spotify;
    test::seed(s).setSettingsMessage(QStringLiteral("old"));
    s.setClientID(QStringLiteral("client"));
    // The hold must be in place before the sign-in starts. The sign-in then runs up to this
    // request without the event loop, which is why the waiting count can be checked at once.
    Gate &page = rig.holdNext(QStringLiteral("myPlaylists"));
    auto signIn = s.signIn();
    ASSERT_EQ(page.waiting, 1);
    // Signed in, and still signing in until the first playlists page has been handled.
    EXPECT_TRUE(s.signingIn());
    EXPECT_TRUE(s.isSignedIn());
    EXPECT_EQ(s.userName(), QStringLiteral("Mock Listener"));
    EXPECT_FALSE(s.settingsMessage());
    page.open();
    await(std::move(signIn));
    EXPECT_FALSE(s.signingIn());
    EXPECT_EQ(s.playlists(), MockSpotifyService::fixturePlaylists());

    SpotifyStoreRig failing(false);
    // An ID of nothing but white space counts as none. The reason goes to the settings message,
    // the browser's own message stays as it was, and no playlists are asked for.
    failing.spotify->setClientID(QStringLiteral(" \t "));
    test::seed(*failing.spotify).setMessage(QStringLiteral("kept"));
    await(failing.spotify->signIn());
    EXPECT_EQ(failing.spotify->settingsMessage(), SpotifyError::noClientID().errorDescription());
    EXPECT_FALSE(failing.spotify->isSignedIn());
    EXPECT_FALSE(failing.spotify->signingIn());
    EXPECT_EQ(failing.spotify->message(), QStringLiteral("kept"));
    EXPECT_EQ(failing.answers.value(QStringLiteral("myPlaylists")), 0);
}

TEST(SpotifyStoreBrowse, SigningOutForgetsTheAccountOnly)
{
    SpotifyStoreRig rig;
    S &s = *rig.spotify;
    // Everything from here to the sign-out gives the fields a value of their own, so that an empty
    // one afterwards was emptied by the sign-out and had not been empty all along.
    s.setQuery(QStringLiteral("song"));
    await(s.search());
    await(s.loadPlaylists(false));
    // This comes after the load, because the load has just cleared the offset: its page said that
    // no more follow.
    test::seed(s).setPlaylistsNextOffset(50);
    await(s.loadDevices());
    await(s.chooseDevice(MockSpotifyService::fixtureDevices().at(0)));
    await(s.loadNowPlaying());
    test::seed(s).setTrackList(S::TrackList{S::Section::liked(), {}, std::nullopt, false, std::nullopt});
    test::seed(s).setSection(S::Section::liked());
    test::seed(s).setMessage(QStringLiteral("m"));
    test::seed(s).setSettingsMessage(QStringLiteral("sm"));
    // Read right before the sign-out, since the calls above may have moved it. The sign-out must
    // then add exactly one, although it clears several things about the playing track.
    const qint64 nowPlayingRevision = s.nowPlayingRevision();

    s.signOut();

    EXPECT_FALSE(s.isSignedIn());
    EXPECT_FALSE(s.userName());
    EXPECT_EQ(s.results(), S::SearchResults{});
    EXPECT_TRUE(s.playlists().isEmpty());
    EXPECT_TRUE(s.devices().isEmpty());
    EXPECT_FALSE(s.trackList());
    EXPECT_FALSE(s.chosenDeviceID());
    EXPECT_FALSE(s.nowPlaying());
    EXPECT_FALSE(s.nowPlayingSaved());
    EXPECT_EQ(s.upNext(), QStringLiteral("Sign in to Spotify"));
    EXPECT_EQ(s.nowPlayingRevision(), nowPlayingRevision + 1);
    // What belongs to the sheet rather than to the account stays.
    EXPECT_EQ(s.playlistsNextOffset(), 50);
    EXPECT_TRUE(s.section().isLiked());
    EXPECT_EQ(s.query(), QStringLiteral("song"));
    EXPECT_EQ(s.searchedQuery(), QStringLiteral("song"));
    EXPECT_EQ(s.message(), QStringLiteral("m"));
    EXPECT_EQ(s.settingsMessage(), QStringLiteral("sm"));
}

TEST(SpotifyStoreBrowse, MorePlaylistsAppendToWhatIsHeldWhenTheyArrive)
{
    SpotifyStoreRig rig;
    S &s = *rig.spotify;
    const SpotifyPlaylist made{QStringLiteral("x"), QStringLiteral("Made meanwhile"), QStringLiteral("spotify:playlist:x"),
                               std::nullopt, std::nullopt, std::nullopt, 0};
    Gate &page = rig.holdNext(QStringLiteral("myPlaylists"));
    auto more = s.loadPlaylists(true);
    // The list changes while the request is under way. The answer is added to the list as it
    // stands on arrival, so the new playlist comes first and the fetched ones after it.
    test::seed(s).setPlaylists({made});
    page.open();
    await(std::move(more));
    EXPECT_EQ(s.playlists(), QList<SpotifyPlaylist>{made} + MockSpotifyService::fixturePlaylists());
    EXPECT_FALSE(s.playlistsNextOffset()); // the page said no more follow

    // From here the service refuses. The store then counts as signed out, yet unlike a real
    // sign-out this keeps the playlists: the fetched ones and the one made meanwhile.
    rig.service->signedIn = false;
    await(s.loadPlaylists(false));
    EXPECT_EQ(s.message(), QStringLiteral("Sign in to Spotify in Settings."));
    EXPECT_FALSE(s.isSignedIn());
    EXPECT_EQ(s.playlists().size(), MockSpotifyService::fixturePlaylists().size() + 1);
}

TEST(SpotifyStoreBrowse, TrackLists)
{
    SpotifyStoreRig rig;
    S &s = *rig.spotify;
    const QStringList p1 = trackNames(rig.service->playlistSongs.value(QStringLiteral("p1")));

    test::seed(s).setMessage(QStringLiteral("old"));
    // Opening a section starts its request but returns nothing to await, so the test polls until
    // the list has stopped loading.
    s.openSection(S::Section::of(fixturePlaylist(0)));
    EXPECT_FALSE(s.message());
    ASSERT_TRUE(waitUntil([&] { return s.trackList() && !s.trackList()->loading; }));
    EXPECT_EQ(trackNames(s.trackList()->tracks), p1);
    EXPECT_FALSE(s.trackList()->nextOffset);

    // A further page appends to the tracks held when it was asked for.
    test::seed(s).setTrackList(S::TrackList{s.trackList()->section, s.trackList()->tracks, 9, false, std::nullopt});
    Gate &page = rig.holdNext(QStringLiteral("playlistItems"));
    auto more = s.loadTracks(false);
    EXPECT_TRUE(s.trackList()->loading);
    // The track is removed while the next page is under way, and it comes back with the answer:
    // the page is joined to the tracks as they were when it was asked for. Playlists behave
    // differently and join what is held on arrival.
    s.removeTracksInPlace(s.trackList()->tracks.first().uri);
    page.open();
    await(std::move(more));
    EXPECT_EQ(trackNames(s.trackList()->tracks), p1 + p1);

    // A failed page keeps what is shown and says why in the list only.
    test::seed(s).setMessage(QStringLiteral("kept"));
    // With its entry gone, the service answers for this playlist as it would for one that isn't
    // the user's.
    rig.service->playlistSongs.remove(QStringLiteral("p1"));
    await(s.loadTracks(true));
    EXPECT_EQ(trackNames(s.trackList()->tracks), p1 + p1);
    EXPECT_EQ(s.trackList()->message, SpotifyError::notYourPlaylist().errorDescription());
    EXPECT_FALSE(s.trackList()->loading);
    EXPECT_EQ(s.message(), QStringLiteral("kept"));

    s.openSection(S::Section::search());
    EXPECT_FALSE(s.trackList());
    await(s.loadTracks(true)); // no list, no request
    // The two answers are the first page and the further one. Neither the failed load nor the call
    // without a list adds to the count.
    EXPECT_EQ(rig.answers.value(QStringLiteral("playlistItems")), 2);
}

// A track-list answer belongs only to the section that is still shown, compared whole.
TEST(SpotifyStoreBrowse, LateTrackListAnswers)
{
    struct Row {
        const char *name;
        S::Section next;
    };
    // The copy keeps the playlist's ID and differs by one in its count. A comparison by ID alone
    // would let the old answer through.
    SpotifyPlaylist recounted = fixturePlaylist(0);
    recounted.total = *recounted.total + 1;
    const QList<Row> rows{
        {"Liked Songs opened", S::Section::liked()},
        {"the playlist replaced by a copy with another count", S::Section::of(recounted)},
        {"search opened", S::Section::search()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig;
        S &s = *rig.spotify;
        Gate &page = rig.holdNext(QStringLiteral("playlistItems"));
        s.openSection(S::Section::of(fixturePlaylist(0)));
        ASSERT_EQ(page.waiting, 1);
        // The list is put in place directly, because openSection could send a request of its own.
        // It is marked as loading, so a late answer would show by clearing that flag even if it
        // brought no tracks.
        test::seed(s).setTrackList(S::TrackList{row.next, {}, std::nullopt, true, std::nullopt});
        const std::optional<S::TrackList> shown = s.trackList();
        page.open();
        // The held answer is handed over once the event loop runs.
        ASSERT_TRUE(waitUntil([&] { return page.waiting == 0; }));
        // Once the gate has let go, the store may still have to handle the answer. Without this
        // pass the comparison could succeed merely because nothing had been handled yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(s.trackList(), shown);
    }
}

TEST(SpotifyStoreBrowse, Search)
{
    SpotifyStoreRig rig;
    S &s = *rig.spotify;
    s.setQuery(QStringLiteral(" \n song \t"));
    // Starting in another section shows that a search with a real query switches to the search
    // section by itself.
    test::seed(s).setSection(S::Section::liked());
    await(s.search());
    EXPECT_TRUE(s.section().isSearch());
    EXPECT_EQ(s.searchedQuery(), QStringLiteral("song"));
    EXPECT_EQ(rig.calls(Call::Kind::search).value(0),
              Call::search(QStringLiteral("song"), allSpotifySearchTypes(), 0));
    EXPECT_EQ(s.results().tracks.size(), 10);
    // The map has an entry only for a type with a further page, so a missing key means that type
    // is complete. Ten tracks came from offset 0, hence 10.
    const std::map<Type, qint64> firstNext{{Type::track, 10}};
    EXPECT_EQ(s.results().next, firstNext);
    const S::SearchResults first = s.results();

    // The previous results stay until the answer comes.
    s.setQuery(QStringLiteral("brass"));
    Gate &answer = rig.holdNext(QStringLiteral("search"));
    auto searching = s.search();
    EXPECT_TRUE(s.searching());
    EXPECT_EQ(s.results(), first);
    answer.open();
    await(std::move(searching));
    EXPECT_FALSE(s.searching());
    EXPECT_EQ(s.searchedQuery(), QStringLiteral("brass"));

    // A failure keeps them too.
    const S::SearchResults brass = s.results();
    s.setQuery(QStringLiteral("anything"));
    rig.service->signedIn = false;
    await(s.search());
    EXPECT_EQ(s.results(), brass);
    // The searched query stays with the results on show, not with the text in the field. Fetching
    // more results relies on this pair belonging together.
    EXPECT_EQ(s.searchedQuery(), QStringLiteral("brass"));
    EXPECT_EQ(s.message(), QStringLiteral("Sign in to Spotify in Settings."));
    EXPECT_FALSE(s.searching());

    // A blank query empties the results and asks nothing.
    test::seed(s).setSection(S::Section::liked());
    s.setQuery(QStringLiteral(" \n\t"));
    await(s.search());
    EXPECT_EQ(s.results(), S::SearchResults{});
    EXPECT_TRUE(s.section().isLiked());
    // The two calls are "song" and "brass". The refused search and the blank one leave no call
    // behind.
    EXPECT_EQ(rig.calls(Call::Kind::search).size(), 2);
}

TEST(SpotifyStoreBrowse, MoreResultsOfOneType)
{
    SpotifyStoreRig rig;
    S &s = *rig.spotify;
    s.setQuery(QStringLiteral("song"));
    await(s.search());
    const S::SearchResults first = s.results();
    // The field now differs from the query that gave the results. Further pages must go on with
    // "song", or tracks of two searches would be mixed in one list.
    s.setQuery(QStringLiteral("typed since"));

    await(s.searchMore(Type::album)); // no further page of albums: nothing
    EXPECT_EQ(rig.calls(Call::Kind::search).size(), 1);

    await(s.searchMore(Type::track));
    const QList<SpotifySearchType> trackOnly{Type::track};
    EXPECT_EQ(rig.calls(Call::Kind::search).value(1), Call::search(QStringLiteral("song"), trackOnly, 10));
    // The second page is added to the first, 10 + 10, while the other types keep what they had.
    // The next offset moves on to 20.
    EXPECT_EQ(s.results().tracks.size(), 20);
    EXPECT_EQ(s.results().playlists, first.playlists);
    EXPECT_EQ(s.results().albums, first.albums);
    EXPECT_EQ(s.results().next.at(Type::track), 20);
    await(s.searchMore(Type::track));
    EXPECT_FALSE(s.results().next.contains(Type::track)); // the last page
    EXPECT_FALSE(s.searching());

    test::seed(s).setSearchedQuery(QString());
    test::seed(s).setResults(first);
    await(s.searchMore(Type::track));
    // The three calls are the search and the two track pages after it. The last request for more
    // adds none, although the restored results still name a next offset.
    EXPECT_EQ(rig.calls(Call::Kind::search).size(), 3);
}

TEST(SpotifyStoreBrowse, OpeningSearch)
{
    struct Row {
        const char *name;
        bool signedIn;
        QString query;
        bool opens;
        int searches;
    };
    // A blank query leaves everything as it is. Signed out, the sheet still opens on the search
    // section, but no request is made; only the signed-in row sends one.
    const QList<Row> rows{
        {"blank", true, QStringLiteral(" \n"), false, 0},
        {"signed out", false, QStringLiteral("brass"), true, 0},
        {"signed in", true, QStringLiteral("brass"), true, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig(row.signedIn);
        S &s = *rig.spotify;
        // The section and its track list are set beforehand, so the blank row can show that both
        // stay and the other rows that both give way.
        test::seed(s).setSection(S::Section::liked());
        test::seed(s).setTrackList(S::TrackList{S::Section::liked(), {}, std::nullopt, false, std::nullopt});
        s.setQuery(row.query);
        await(s.openSearch());
        EXPECT_EQ(s.browserShown(), row.opens);
        EXPECT_EQ(s.section().isSearch(), row.opens);
        EXPECT_EQ(s.trackList().has_value(), !row.opens);
        EXPECT_EQ(rig.calls(Call::Kind::search).size(), row.searches);
    }
}

// An answer to a request made before the latest sign-out, or before the latest sign-in
// finished, belongs to an account that is gone: it is dropped, result and failure alike.
TEST(SpotifyStoreBrowse, AnswersOfAnEarlierAccountAreDropped)
{
    // Each operation names the answer to hold back, starts the request, and tells from the store's
    // state whether the old answer got in after all.
    struct Operation {
        const char *name;
        QString held;
        std::function<QCoro::Task<void>(S &)> start;
        std::function<bool(const S &)> showsOldAnswer;
    };
    // The old account has fixture playlist 3 and the new one gets playlist 1, so the list shows
    // whose answer was taken.
    const QList<SpotifyPlaylist> oldPlaylists{fixturePlaylist(3)};
    const QList<Operation> operations{
        {"playlists", QStringLiteral("myPlaylists"),
         [](S &s) { return s.loadPlaylists(false); },
         [&](const S &s) { return s.playlists() == oldPlaylists; }},
        {"search", QStringLiteral("search"),
         [](S &s) {
             s.setQuery(QStringLiteral("brass"));
             return s.search();
         },
         [](const S &s) { return !s.results().tracks.isEmpty() || s.searchedQuery() == QStringLiteral("brass"); }},
        {"more results", QStringLiteral("search"),
         [](S &s) {
             // Without a next offset for tracks the call would return before asking anything, and
             // there would be no answer to hold. The seeded results are otherwise empty, so any
             // track seen later came from the late answer.
             S::SearchResults results;
             results.next[Type::track] = 10;
             test::seed(s).setSearchedQuery(QStringLiteral("song"));
             test::seed(s).setResults(results);
             return s.searchMore(Type::track);
         },
         [](const S &s) { return !s.results().tracks.isEmpty(); }},
        {"devices", QStringLiteral("devices"),
         [](S &s) { return [](S &store) -> QCoro::Task<void> { co_await store.loadDevices(); }(s); },
         [](const S &s) { return !s.devices().isEmpty(); }},
    };
    struct Event {
        const char *name;
        std::function<void(SpotifyStoreRig &)> happen;
    };
    const QList<Event> events{
        {"sign-out", [](SpotifyStoreRig &rig) { rig.spotify->signOut(); }},
        {"sign-out and a new sign-in",
         [](SpotifyStoreRig &rig) {
             rig.spotify->signOut();
             // The service's playlists are exchanged before the new sign-in, because that sign-in
             // loads its first page at once.
             rig.service->playlists = {fixturePlaylist(1)};
             signInAgain(rig);
         }},
        {"a new sign-in", [](SpotifyStoreRig &rig) {
             rig.service->playlists = {fixturePlaylist(1)};
             signInAgain(rig);
         }},
    };
    for (const Operation &operation : operations) {
        for (const Event &event : events) {
            SCOPED_TRACE(std::string(operation.name) + " across " + event.name);
            // Each of the twelve combinations gets a rig of its own, so no account, message or
            // held answer carries over from the one before.
            SpotifyStoreRig rig;
            rig.service->playlists = oldPlaylists;
            S &s = *rig.spotify;
            // Only the next request of this kind is held, which is the old account's. The new
            // sign-in's own playlists request passes freely; if it were held too, awaiting that
            // sign-in would never finish.
            Gate &answer = rig.holdNext(operation.held);
            auto running = operation.start(s);
            ASSERT_EQ(answer.waiting, 1);
            event.happen(rig);
            // Any message the event itself left is cleared, so one found at the end can only come
            // from the late answer.
            test::seed(s).setMessage(std::nullopt);
            answer.open();
            await(std::move(running));
            EXPECT_FALSE(operation.showsOldAnswer(s));
            EXPECT_FALSE(s.message());
            // Dropping an answer must still end the operation. A busy flag left standing would
            // show the store as working on a request that is long over.
            EXPECT_FALSE(s.searching());
            EXPECT_FALSE(s.loadingDevices());
        }
    }
}
