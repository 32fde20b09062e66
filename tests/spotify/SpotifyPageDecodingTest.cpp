// Pages, list entries and search replies: bad elements are dropped, only a page's own shape
// fails it; and the search kinds' raw values.

#include "SpotifyTestSupport.h"

#include "spotify/SpotifyListEntry.h"
#include "spotify/SpotifySearch.h"

using namespace tw;
using namespace tw::test;

namespace {

// Decodes literal JSON and stored replies into pages, list entries and search replies, and checks
// which faults cost one element and which cost the whole value. An element that can't be read is
// dropped from its page, while a missing or mistyped field of the page itself fails the decoding
// with words that name the field. A list entry takes its track from one of two keys, and
// entryTracks then turns a page of entries into a page of tracks with the same offset, total and
// next. The last test covers the search kinds and their raw values.
TEST(SpotifyPageDecoding, PageShape)
{
    const auto empty = decoded<SpotifyPage<SpotifyTrack>>(R"({"items": []})");
    ASSERT_TRUE(empty);
    // A missing offset becomes 0, whereas a missing total or next stays absent.
    EXPECT_EQ(*empty, (SpotifyPage<SpotifyTrack>{{}, 0, std::nullopt, std::nullopt}));
    EXPECT_EQ(decoded<SpotifyPage<SpotifyTrack>>(R"({"items": [], "offset": null})")->offset, 0);

    // Of five elements two survive: null, 5 and the object without id and uri are dropped. Offset
    // 20 and total 45 stay as sent, so neither may be worked out from the number of items kept.
    const auto mixed = decoded<SpotifyPage<SpotifyTrack>>(
        R"({"items": [{"id": "a", "name": "A", "uri": "spotify:track:a"}, null, 5, {"name": "X"},
                      {"id": "b", "name": "B", "uri": "spotify:track:b"}],
            "offset": 20, "total": 45, "next": "https://api.spotify.com/v1/next"})");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->items, (QList<SpotifyTrack>{track("a", "A"), track("b", "B")}));
    EXPECT_EQ(mixed->offset, 20);
    EXPECT_EQ(mixed->total, 45);
    EXPECT_EQ(mixed->next, QStringLiteral("https://api.spotify.com/v1/next"));

    // Missing, null and mistyped fields are told apart in the words. A null list of items fails
    // the page, unlike the null offset above, which reads as 0.
    const std::pair<const char *, const char *> failures[] = {
        {R"({"offset": 0})", "'items' is missing"},
        {R"({"items": null})", "'items' is null"},
        {R"({"items": {}})", "'items' is not a list"},
        {R"({"items": [], "offset": 1.5})", "'offset' is not a whole number"},
        {R"({"items": [], "total": "3"})", "'total' is not a number"},
        {R"({"items": [], "next": 2})", "'next' is not a text"},
    };
    for (const auto &[json, words] : failures) {
        QString error;
        EXPECT_FALSE(decoded<SpotifyPage<SpotifyTrack>>(json, &error)) << json;
        // Looks for the words inside the error, so the text around them is free to change.
        EXPECT_TRUE(error.contains(QString::fromUtf8(words))) << error.toStdString();
    }
}

TEST(SpotifyPageDecoding, PlaylistPagesKeepLenientPlaylistsAndDropBrokenOnes)
{
    // Two depths of damage: p1 has a picture without "url" and loses its pictures but stays, while
    // p2 has an owner without an id and is dropped altogether.
    const auto page = decoded<SpotifyPage<SpotifyPlaylist>>(
        R"({"items": [{"id": "p1", "name": "P1", "uri": "u1", "images": [{"width": 3}]},
                      {"id": "p2", "name": "P2", "uri": "u2", "owner": {"display_name": "D"}}]})");
    ASSERT_TRUE(page);
    EXPECT_EQ(identities(page->items), QStringList({"p1"}));
    // Absent, not an empty list.
    EXPECT_FALSE(page->items[0].images);
}

// One entry body and the id of the track it should yield.
struct EntryCase {
    const char *name;
    const char *json;
    const char *trackID; // null: no track
};

class ListEntryDecoding : public testing::TestWithParam<EntryCase> {};

TEST_P(ListEntryDecoding, ItemElseTrack)
{
    const EntryCase &row = GetParam();
    const auto entry = decoded<SpotifyListEntry>(row.json);
    // An entry decodes even when neither key gives a track; the lack shows in its track field and
    // is not an error.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->track ? entry->track->trackID : std::nullopt,
              row.trackID ? std::optional<QString>(row.trackID) : std::nullopt);
}

// Macros rather than constants, because neighbouring string literals join at compile time: the
// pieces around T1 in the first row become {"item": {"id": "t1", ...}}.
#define T1 R"({"id": "t1", "name": "One", "uri": "spotify:track:t1"})"
#define T2 R"({"id": "t2", "name": "Two", "uri": "spotify:track:t2"})"
// The key "item" wins when it reads as a track, so itemWins gives t1 and not t2. A null or broken
// item falls through to "track", and if that is broken too the entry has no track.
INSTANTIATE_TEST_SUITE_P(
    Rows, ListEntryDecoding,
    testing::Values(EntryCase{"item", R"({"item": )" T1 "}", "t1"},
                    EntryCase{"track", R"({"track": )" T1 "}", "t1"},
                    EntryCase{"nullItemThenTrack", R"({"item": null, "track": )" T1 "}", "t1"},
                    EntryCase{"brokenItemThenTrack", R"({"item": {"name": "X"}, "track": )" T1 "}", "t1"},
                    EntryCase{"itemWins", R"({"item": )" T1 R"(, "track": )" T2 "}", "t1"},
                    EntryCase{"emptyObject", "{}", nullptr},
                    EntryCase{"nullItem", R"({"item": null})", nullptr},
                    EntryCase{"bothBroken", R"({"item": 5, "track": "x"})", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });
#undef T1
#undef T2

TEST(SpotifyPageDecoding, ListEntryMustBeAnObject)
{
    // This is what lets a page drop null entries, while an entry like {"item": null} is kept
    // without a track.
    EXPECT_FALSE(decoded<SpotifyListEntry>("null"));
    EXPECT_FALSE(decoded<SpotifyListEntry>("[]"));
}

TEST(SpotifyPageDecoding, StoredPlaylistItemsAndLikedSongs)
{
    // Entries: a track, null (dropped), a local file (its album has no id: no track), an
    // episode (it has what a track needs), and an entry whose item is null.
    const auto items = decoded<SpotifyPage<SpotifyListEntry>>(spotifyData("playlist_items_page.json"));
    ASSERT_TRUE(items);
    // Five entries lose one here, the null. entryTracks then leaves out the local file and the
    // entry with a null item, which makes two tracks.
    EXPECT_EQ(items->items.size(), 4);
    const SpotifyPage<SpotifyTrack> tracks = entryTracks(*items);
    EXPECT_EQ(identities(tracks.items), QStringList({"4rzfv0JLZfVhOhbSQ8o5jZ", "512ojhOuo1ktJprKbVcKyQ"}));
    EXPECT_EQ(tracks.offset, 0);
    // Still the total of the reply, not the count of tracks that were kept.
    EXPECT_EQ(tracks.total, 105);
    EXPECT_EQ(tracks.next, QStringLiteral("https://api.spotify.com/v1/playlists/3cEYpjA9oz9GiPac4AsH4n/items?offset=50&limit=50"));

    // Liked songs: the second track's duration is not a whole number.
    const auto liked = decoded<SpotifyPage<SpotifyListEntry>>(spotifyData("liked_songs_page.json"));
    ASSERT_TRUE(liked);
    const SpotifyPage<SpotifyTrack> likedTracks = entryTracks(*liked);
    // The broken duration costs that one track; the page and its numbers below are unaffected.
    EXPECT_EQ(identities(likedTracks.items), QStringList({"11dFghVXANMlKmJXsNCbNl"}));
    EXPECT_EQ(likedTracks.offset, 50);
    EXPECT_EQ(likedTracks.total, 52);
    EXPECT_EQ(likedTracks.next, std::nullopt);
}

TEST(SpotifyPageDecoding, StoredSearchReply)
{
    const auto reply = decoded<SpotifySearchResponse>(spotifyData("search.json"));
    // Stops the test here if a page is absent, because the lines below dereference all four.
    ASSERT_TRUE(reply && reply->tracks && reply->playlists && reply->albums && reply->artists);
    EXPECT_EQ(identities(reply->tracks->items), QStringList({"tr9"}));
    EXPECT_EQ(reply->tracks->total, 800);
    // null and the playlist whose owner has no id are dropped; the one with a picture
    // without "url" stays, without pictures.
    ASSERT_EQ(identities(reply->playlists->items), QStringList({"pl9"}));
    EXPECT_EQ(reply->playlists->items[0].images, std::nullopt);
    EXPECT_EQ(reply->playlists->items[0].total, 31);
    EXPECT_EQ(identities(reply->albums->items), QStringList({"al9"}));
    EXPECT_EQ(reply->artists->items[0].images, (QList<SpotifyImage>{{"https://i.scdn.co/image/oc", 320, 320}}));
}

TEST(SpotifyPageDecoding, SearchReplyPagesAreStrictAsFields)
{
    // None of the four pages is required, so an empty object is a valid reply with nothing in it.
    const auto none = decoded<SpotifySearchResponse>("{}");
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, SpotifySearchResponse{});
    // A null page counts as absent, while a page with an empty list is present and equals a
    // default one.
    const auto tracksOnly = decoded<SpotifySearchResponse>(R"({"tracks": {"items": []}, "albums": null})");
    ASSERT_TRUE(tracksOnly);
    EXPECT_EQ(tracksOnly->tracks, (SpotifyPage<SpotifyTrack>{}));
    EXPECT_FALSE(tracksOnly->playlists || tracksOnly->albums || tracksOnly->artists);

    QString error;
    // A page that is present must have the right shape, or the whole reply fails. The error gives
    // the path from the outer object, so it tells which of the pages was at fault.
    EXPECT_FALSE(decoded<SpotifySearchResponse>(R"({"albums": {"offset": 0}})", &error));
    EXPECT_TRUE(error.contains("'albums.items' is missing")) << error.toStdString();
    EXPECT_FALSE(decoded<SpotifySearchResponse>(R"({"artists": {"items": [], "offset": 0.5}})"));
}

TEST(SpotifySearchType, RawValues)
{
    QStringList raw;
    for (const SpotifySearchType type : allSpotifySearchTypes())
        raw.append(rawValue(type));
    // The order is checked along with the names.
    EXPECT_EQ(raw, QStringList({"track", "playlist", "album", "artist"}));
    // Each raw value must lead back to its own kind.
    for (const SpotifySearchType type : allSpotifySearchTypes())
        EXPECT_EQ(spotifySearchType(rawValue(type)), type);
    // The lookup is exact: it does not fold case, trim spaces or accept the plural.
    for (const char *other : {"Track", "tracks", "", " track"})
        EXPECT_EQ(spotifySearchType(QString::fromUtf8(other)), std::nullopt) << other;
}

} // namespace
