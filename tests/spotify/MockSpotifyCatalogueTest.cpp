// The fixture catalogue: its tables, the rule that fills the playlists, the tracks and
// playlists a search generates, and the page builder.

#include "SpotifyTestSupport.h"

#include "spotify/MockSpotifyService.h"

#include <QSet>

using namespace tw;
using namespace tw::test;

namespace {

using Mock = MockSpotifyService;

QStringList names(const QList<SpotifyTrack> &tracks)
{
    QStringList out;
    for (const SpotifyTrack &track : tracks)
        out.append(track.name);
    return out;
}

TEST(MockSpotifyCatalogue, Tables)
{
    EXPECT_EQ(identities(Mock::fixtureArtists()), QStringList({"a1", "a2", "a3", "a4", "a5"}));
    EXPECT_EQ(identities(Mock::fixtureAlbums()), QStringList({"al1", "al2", "al3"}));
    // The third album belongs to the fourth artist, so albums and artists must not be paired by
    // index.
    EXPECT_EQ(Mock::fixtureAlbums()[2].artists, QList<SpotifyArtist>{Mock::fixtureArtists()[3]});
    // The size is asserted first because the lines below index up to the twelfth track.
    ASSERT_EQ(Mock::fixtureTracks().size(), 12);
    QSet<QString> titles;
    for (const SpotifyTrack &track : Mock::fixtureTracks()) {
        EXPECT_EQ(track.uri, "spotify:track:" + *track.trackID);
        EXPECT_TRUE(track.durationMS && track.artists && track.album) << track.name.toStdString();
        EXPECT_EQ(track.album->artists->size(), 1);
        titles.insert(track.name);
    }
    // The set drops duplicates, so twelve entries from twelve tracks mean that no title occurs
    // twice.
    EXPECT_EQ(titles.size(), 12) << "titles are distinct";
    // The album column does not repeat: tracks 9 and 12 are on "al1".
    EXPECT_EQ(Mock::fixtureTracks()[8].album->id, QStringLiteral("al1"));
    EXPECT_EQ(Mock::fixtureTracks()[11].album->id, QStringLiteral("al1"));
    EXPECT_EQ(*Mock::fixtureTracks()[0].album, Mock::fixtureAlbums()[0]);

    EXPECT_EQ(identities(Mock::fixturePlaylists()), QStringList({"p1", "p2", "p3", "p4"}));
    // The closing 7 equals the number of songs that the rotation test expects in p4.
    EXPECT_EQ(Mock::fixturePlaylists()[3], (SpotifyPlaylist{"p4", "Friday Mix", "spotify:playlist:p4",
                                                            SpotifyUserRef{"friend", QStringLiteral("A Friend")}, true, std::nullopt, 7}));
    EXPECT_EQ(identities(Mock::fixtureDevices()), QStringList({"mac", "phone"}));
}

TEST(MockSpotifyCatalogue, PlaylistsFillByRotation)
{
    // Each list starts five tracks after the one before and wraps after t12. The fourth starts at
    // 3 * 5 = 15, which is 3 modulo 12, hence t4. Lengths are 9, 12, 6 and 7.
    const auto songs = Mock::initialPlaylistSongs();
    // An unknown playlist id gives an empty list here, so it shows up as a failed comparison.
    const auto ids = [&](const char *playlist) { return identities(songs.value(playlist)); };
    EXPECT_EQ(ids("p1"), QStringList({"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}));
    EXPECT_EQ(ids("p2"), QStringList({"t6", "t7", "t8", "t9", "t10", "t11", "t12", "t1", "t2", "t3", "t4", "t5"}));
    EXPECT_EQ(ids("p3"), QStringList({"t11", "t12", "t1", "t2", "t3", "t4"}));
    EXPECT_EQ(ids("p4"), QStringList({"t4", "t5", "t6", "t7", "t8", "t9", "t10"}));
}

TEST(MockSpotifyCatalogue, GeneratedTracks)
{
    // The word "song" in any letter case yields 24 tracks, while the other queries tried here
    // yield two. Numbering starts at 13, right after the twelve fixture tracks.
    const QList<SpotifyTrack> song = Mock::generatedTracks("song");
    ASSERT_EQ(song.size(), 24);
    EXPECT_EQ(song.first().name, QStringLiteral("Song 13"));
    EXPECT_EQ(song.last().name, QStringLiteral("Song 36"));
    // Durations grow by 7000 per track: 187000, then 194000, up to 187000 + 161000 = 348000 for
    // the 24th.
    EXPECT_EQ(song.first().durationMS, 187000);
    EXPECT_EQ(song[1].durationMS, 194000);
    EXPECT_EQ(song.last().durationMS, 187000 + 23 * 7000);
    EXPECT_EQ(Mock::generatedTracks("SoNg").size(), 24);

    EXPECT_EQ(names(Mock::generatedTracks("owls")), QStringList({"Owls 13", "Owls 14"}));
    // Each word gets a capital first letter and a lower-case rest. The tab separates words just as
    // a space does, and is kept as it was.
    EXPECT_EQ(names(Mock::generatedTracks("night OWLS\tclub")), QStringList({"Night Owls\tClub 13", "Night Owls\tClub 14"}));

    // An empty query borrows the title "Song" but not its 24 results. The first track, counted as
    // 1, takes the second artist and second album, so the count is used directly as an index into
    // both tables.
    const QList<SpotifyTrack> empty = Mock::generatedTracks("");
    ASSERT_EQ(empty.size(), 2);
    EXPECT_EQ(empty[0].trackID, QStringLiteral("more1"));
    EXPECT_EQ(empty[0].uri, QStringLiteral("spotify:track:more1"));
    EXPECT_EQ(empty[0].name, QStringLiteral("Song 13"));
    EXPECT_EQ(empty[0].artists->first().id, QStringLiteral("a2"));
    EXPECT_EQ(empty[0].album->id, QStringLiteral("al2"));
    EXPECT_EQ(empty[1].name, QStringLiteral("Song 14"));
    EXPECT_EQ(empty[1].artists->first().id, QStringLiteral("a3"));
    EXPECT_EQ(empty[1].album->id, QStringLiteral("al3"));
    // i = 5 wraps to the first artist, i = 3 to the first album.
    EXPECT_EQ(song[4].artists->first().id, QStringLiteral("a1"));
    EXPECT_EQ(song[2].album->id, QStringLiteral("al1"));
}

TEST(MockSpotifyCatalogue, GeneratedPlaylists)
{
    const QList<SpotifyPlaylist> owls = Mock::generatedPlaylists("owls");
    EXPECT_EQ(owls, (QList<SpotifyPlaylist>{
                        {"s1", "Owls Classics", "spotify:playlist:s1", SpotifyUserRef{"spotify", QStringLiteral("Spotify")}, std::nullopt, std::nullopt, 50},
                        {"s2", "Owls for Evenings", "spotify:playlist:s2", SpotifyUserRef{"someone", QStringLiteral("Someone")}, std::nullopt, std::nullopt, 32}}));
    // With no query text the names fall back to "Mix", unlike generated tracks, which fall back to
    // "Song".
    const QList<SpotifyPlaylist> mix = Mock::generatedPlaylists("");
    EXPECT_EQ(mix[0].name, QStringLiteral("Mix Classics"));
    EXPECT_EQ(mix[1].name, QStringLiteral("Mix for Evenings"));
}

TEST(MockSpotifyCatalogue, PageBuilder)
{
    // Each value equals its index, so the first item of a page tells where the slice began.
    QList<int> numbers;
    for (int i = 0; i < 25; ++i)
        numbers.append(i);
    // The page size is 10 and the total 25, so offset 20 leaves five items and no next page.
    // Offsets at or past the end give an empty page that still reports the offset asked for, such
    // as 30.
    const struct {
        qint64 offset;
        qsizetype items;
        qint64 pageOffset;
        bool next;
    } rows[] = {
        {0, 10, 0, true}, {10, 10, 10, true}, {20, 5, 20, false}, {25, 0, 25, false},
        {30, 0, 30, false}, {-5, 10, 0, true}, // a negative offset counts as 0
    };
    for (const auto &row : rows) {
        const SpotifyPage<int> page = Mock::makePage(numbers, row.offset, 10);
        EXPECT_EQ(page.items.size(), row.items) << row.offset;
        // The pages at offsets 25 and 30 are empty, and first() must not be called on an empty
        // list.
        if (!page.items.isEmpty()) {
            EXPECT_EQ(page.items.first(), row.pageOffset) << row.offset;
        }
        EXPECT_EQ(page.offset, row.pageOffset);
        EXPECT_EQ(page.total, 25);
        EXPECT_EQ(page.next, row.next ? std::optional<QString>("mock://next") : std::nullopt) << row.offset;
    }
    // Exactly ten items fill the page but leave nothing behind it, so a full page alone does not
    // mean there is a next one.
    EXPECT_EQ(Mock::makePage(numbers.mid(0, 10), 0, 10).next, std::nullopt);
}

} // namespace
