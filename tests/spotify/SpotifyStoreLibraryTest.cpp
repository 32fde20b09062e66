// Library edits through the Spotify store: which playlists the user may edit, the liked state
// of the playing track, new playlists, and adding and removing tracks with the cached lists kept
// in step.

#include "SpotifyStoreRig.h"

#include "spotify/SpotifyError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

using S = SpotifyStore;
using Call = MockSpotifyCall;

// Only the owner and the collaborative flag vary between playlists made here. An absent value
// stays absent instead of turning into an empty owner or false, so the edit rule can be checked
// against what Spotify left out as well as what it said.
SpotifyPlaylist playlistOwnedBy(std::optional<QString> owner, std::optional<bool> collaborative)
{
    SpotifyPlaylist playlist{QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("spotify:playlist:x"),
                             std::nullopt, collaborative, std::nullopt, 1};
    if (owner)
        playlist.owner = SpotifyUserRef{*owner, std::nullopt};
    return playlist;
}

// A service that knows no user id.
class AnonymousService : public MockSpotifyService {
public:
    // With no user id to compare an owner against, ownership can't be shown, so a store on this
    // service can grant editing only through the collaborative flag.
    AnonymousService() : MockSpotifyService(true, nullptr) {}
    std::optional<QString> userID() const override { return std::nullopt; }
};

const SpotifyTrack &fixtureTrack(int n)
{
    return MockSpotifyService::fixtureTracks().at(n);
}

// Looks the playlist up in the store's own list at the moment of the call, so a check after an
// edit sees the changed count. An id that isn't held gives a default playlist instead of a
// failure, so load or seed the list first.
SpotifyPlaylist cached(SpotifyStoreRig &rig, const QString &id)
{
    for (const SpotifyPlaylist &playlist : rig.spotify->playlists())
        if (playlist.id == id)
            return playlist;
    return {};
}

} // namespace

// The rule has two ways in: a collaborative flag of true is enough whoever the owner is, and
// otherwise the owner must be the signed-in user. An absent flag counts as false, and an absent
// owner matches nobody.
TEST(SpotifyStoreLibrary, WhichPlaylistsTheUserMayEdit)
{
    const QString me = QString::fromLatin1(MockSpotifyService::kUserID);
    struct Row {
        std::optional<QString> owner;
        std::optional<bool> collaborative;
        bool withUser;
        bool withoutUser;
    };
    // Owner "me" without a flag is editable for the known user but not for the anonymous one,
    // because only the id comparison could allow it. An absent owner with the flag set is editable
    // for both.
    const QList<Row> rows{
        {QStringLiteral("friend"), true, true, true},
        {me, std::nullopt, true, false},
        {me, false, true, false},
        {QStringLiteral("friend"), false, false, false},
        {std::nullopt, std::nullopt, false, false},
        {std::nullopt, true, true, true},
    };
    // One pair of stores serves all rows, because canEdit is handed the playlist directly and the
    // rows put nothing into either store.
    SpotifyStoreRig rig;
    StoreRig bare;
    S anonymous(bare.make(), std::make_shared<AnonymousService>());
    for (const Row &row : rows) {
        const SpotifyPlaylist playlist = playlistOwnedBy(row.owner, row.collaborative);
        EXPECT_EQ(rig.spotify->canEdit(playlist), row.withUser) << row.owner.value_or("(none)").toStdString();
        EXPECT_EQ(anonymous.canEdit(playlist), row.withoutUser);
    }
}

TEST(SpotifyStoreLibrary, NowPlayingMarkAndLikedState)
{
    SpotifyStoreRig rig;
    S &s = *rig.spotify;
    await(s.loadNowPlaying()); // the first fixture track, saved
    EXPECT_TRUE(s.isNowPlaying(fixtureTrack(0)));
    EXPECT_FALSE(s.isNowPlaying(fixtureTrack(1)));

    s.openSection(S::Section::liked());
    // openSection is not awaited, so the first load has to be seen finishing here. Otherwise the
    // count of 2 further down could not be told apart from a late first load.
    ASSERT_TRUE(waitUntil([&] { return rig.answers.value(QStringLiteral("likedSongs")) == 1; }));
    await(s.toggleNowPlayingSaved());
    // The toggle sends the opposite of the state held: the track was saved, so false goes out.
    EXPECT_EQ(rig.calls(Call::Kind::setSaved), (QList<Call>{Call::setSaved(fixtureTrack(0).uri, false)}));
    EXPECT_EQ(s.nowPlayingSaved(), false);
    EXPECT_EQ(rig.answers.value(QStringLiteral("likedSongs")), 2); // Liked Songs is shown: reloaded
    EXPECT_TRUE(s.trackList()->tracks.isEmpty());
    EXPECT_FALSE(s.message());

    test::seed(s).setNowPlayingSaved(std::nullopt); // no answer yet: nothing to flip
    await(s.toggleNowPlayingSaved());
    // Still the one call from the first toggle, so an unknown state sends nothing rather than
    // guessing a direction.
    EXPECT_EQ(rig.calls(Call::Kind::setSaved).size(), 1);

    // After the sign-in was lost no row is marked, although the track is still held.
    rig.service->signedIn = false;
    // Changing the flag on the mock alone doesn't tell the store; this call makes it read the
    // sign-in state again.
    s.refreshSignInState();
    EXPECT_TRUE(s.nowPlaying());
    EXPECT_FALSE(s.isNowPlaying(fixtureTrack(0)));
}

TEST(SpotifyStoreLibrary, NewPlaylists)
{
    SpotifyStoreRig rig;
    S &s = *rig.spotify;
    await(s.loadPlaylists(false));
    // A page offset is planted so the test can show that putting a new playlist at the front
    // leaves the paging position alone.
    test::seed(s).setPlaylistsNextOffset(50);

    // Spaces, newline and tab trim down to an empty name, which ends the call with no playlist, no
    // request and no message.
    EXPECT_FALSE(await(s.createPlaylist(QStringLiteral(" \n\t "))));
    EXPECT_TRUE(rig.calls(Call::Kind::create).isEmpty());
    EXPECT_FALSE(s.message());

    // The surrounding blanks are cut before the request, so both the service and the message get
    // "Road Trip".
    const std::optional<SpotifyPlaylist> made = await(s.createPlaylist(QStringLiteral("  Road Trip\n")));
    ASSERT_TRUE(made);
    EXPECT_EQ(rig.calls(Call::Kind::create), (QList<Call>{Call::create(QStringLiteral("Road Trip"))}));
    EXPECT_EQ(s.playlists().first(), *made);
    EXPECT_EQ(s.editablePlaylists().first(), *made);
    EXPECT_EQ(s.message(), QStringLiteral("Made Road Trip."));
    EXPECT_EQ(s.playlistsNextOffset(), 50);

    rig.service->signedIn = false;
    EXPECT_FALSE(await(s.createPlaylist(QStringLiteral("Again"))));
    EXPECT_EQ(s.message(), QStringLiteral("Sign in to Spotify in Settings."));
    // The extra one is Road Trip; the failed second attempt added nothing to the list.
    EXPECT_EQ(s.playlists().size(), MockSpotifyService::fixturePlaylists().size() + 1);
}

// A successful add raises the cached count by one, and reads the tracks again only if the playlist
// added to is the one on show. An absent count is treated as zero, so it becomes 1.
TEST(SpotifyStoreLibrary, AddingATrack)
{
    struct Row {
        const char *name;
        std::optional<S::Section> shown;
        std::optional<qint64> cachedTotal; // of p1 before the add
        std::optional<qint64> totalAfter;
        int reloads;
    };
    const SpotifyPlaylist p1 = MockSpotifyService::fixturePlaylists().at(0);
    const QList<Row> rows{
        {"that playlist is shown", S::Section::of(p1), 9, 10, 1},
        {"another playlist is shown", S::Section::of(MockSpotifyService::fixturePlaylists().at(1)), 9, 10, 0},
        {"nothing is shown, no count yet", std::nullopt, std::nullopt, 1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig;
        S &s = *rig.spotify;
        await(s.loadPlaylists(false));
        QList<SpotifyPlaylist> playlists = s.playlists();
        playlists[0].total = row.cachedTotal;
        test::seed(s).setPlaylists(playlists);
        // The list is seeded rather than opened, so no playlistItems request has been answered
        // before the add and the count below is purely the reload it caused.
        if (row.shown)
            test::seed(s).setTrackList(S::TrackList{*row.shown, {}, std::nullopt, false, std::nullopt});

        await(s.addTrack(fixtureTrack(11), p1));

        EXPECT_EQ(s.message(), QStringLiteral("Added ") + fixtureTrack(11).name + QStringLiteral(" to Dinner Jazz."));
        EXPECT_EQ(cached(rig, p1.id).total, row.totalAfter);
        EXPECT_EQ(rig.answers.value(QStringLiteral("playlistItems")), row.reloads);
    }

    // A playlist that is not cached: no count moves, the message is still set.
    SpotifyStoreRig rig;
    // Nothing was loaded into this rig, so there is no cached entry whose count could move.
    await(rig.spotify->addTrack(fixtureTrack(1), MockSpotifyService::fixturePlaylists().at(2)));
    EXPECT_TRUE(rig.spotify->playlists().isEmpty());
    EXPECT_EQ(rig.spotify->message(), QStringLiteral("Added Low Tide to Morning Coffee."));
}

// The removed track leaves the shown list only when that list is the playlist it left.
TEST(SpotifyStoreLibrary, RemovingATrack)
{
    const SpotifyPlaylist p1 = MockSpotifyService::fixturePlaylists().at(0);
    // Same id but another name: the shown list must be recognised by the playlist's id, not by
    // comparing whole values.
    SpotifyPlaylist p1Renamed = p1;
    p1Renamed.name = QStringLiteral("Renamed since");
    const SpotifyTrack gone = fixtureTrack(0);
    // The track sits at rows 0 and 2, so a removal has to drop both and keep the other two in
    // order.
    const QList<SpotifyTrack> shownTracks{gone, fixtureTrack(1), gone, fixtureTrack(2)};
    struct Row {
        const char *name;
        std::optional<S::Section> shown;
        QList<SpotifyTrack> left;
    };
    const QList<Row> rows{
        {"that playlist", S::Section::of(p1), {fixtureTrack(1), fixtureTrack(2)}},
        {"that playlist, opened with other fields", S::Section::of(p1Renamed), {fixtureTrack(1), fixtureTrack(2)}},
        {"Liked Songs", S::Section::liked(), shownTracks},
        {"an album", S::Section::of(MockSpotifyService::fixtureAlbums().at(0)), shownTracks},
        {"another playlist", S::Section::of(MockSpotifyService::fixturePlaylists().at(1)), shownTracks},
        {"no list", std::nullopt, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyStoreRig rig;
        S &s = *rig.spotify;
        await(s.loadPlaylists(false));
        // The offset of 50 must survive the removal, although two rows disappear from the shown
        // list.
        if (row.shown)
            test::seed(s).setTrackList(S::TrackList{*row.shown, shownTracks, 50, false, std::nullopt});

        await(s.removeTrack(gone, p1));

        EXPECT_EQ(rig.calls(Call::Kind::remove), (QList<Call>{Call::remove(p1.id, {gone.uri})}));
        // No shown list reads as an empty one here, which lets the last row share the comparison.
        EXPECT_EQ(s.trackList() ? s.trackList()->tracks : QList<SpotifyTrack>{}, row.left);
        if (row.shown) {
            EXPECT_EQ(s.trackList()->nextOffset, 50);
        }
        EXPECT_EQ(cached(rig, p1.id).total, 8); // one less, however many rows went
        EXPECT_EQ(s.message(), QStringLiteral("Removed Midnight Drive."));
    }
}

TEST(SpotifyStoreLibrary, CountsNeverGoBelowZeroAndFailuresChangeNothing)
{
    SpotifyStoreRig rig;
    S &s = *rig.spotify;
    const SpotifyPlaylist p1 = MockSpotifyService::fixturePlaylists().at(0);
    await(s.loadPlaylists(false));
    // Far more than the playlist holds: the cached 9 minus 20 would be -11, and the store stops at
    // 0.
    s.adjustPlaylistTotal(p1.id, -20);
    EXPECT_EQ(cached(rig, p1.id).total, 0);

    test::seed(s).setTrackList(S::TrackList{S::Section::of(p1), {fixtureTrack(0)}, std::nullopt, false, std::nullopt});
    // The store isn't told, so both edits below go ahead and fail on the service's answer.
    rig.service->signedIn = false;
    await(s.addTrack(fixtureTrack(0), p1));
    EXPECT_EQ(s.message(), QStringLiteral("Sign in to Spotify in Settings."));
    // Cleared so that the next check can't pass on the message left by the failed add.
    test::seed(s).setMessage(std::nullopt);
    await(s.removeTrack(fixtureTrack(0), p1));
    EXPECT_EQ(s.message(), QStringLiteral("Sign in to Spotify in Settings."));
    EXPECT_EQ(cached(rig, p1.id).total, 0);
    // The failed removal must leave the row in place, so the shown list changes only once the
    // service has accepted the edit.
    EXPECT_EQ(s.trackList()->tracks.size(), 1);
}
