// Reading the catalogue records (tracks, albums, artists, pictures, playlists) from the Web
// API's JSON: required, optional and lenient fields, whole numbers, and the playlist's count.

#include "SpotifyTestSupport.h"

#include <QStringList>

#include <vector>

using namespace tw;
using namespace tw::test;

namespace {

// The stored reply is compared as a whole record, so a field that is read wrongly or left out
// fails the test even without a check of its own.
TEST(SpotifyCatalogueDecoding, FullTrackReadsEveryFieldAndIgnoresTheRest)
{
    const auto track = decoded<SpotifyTrack>(spotifyData("track_full.json"));
    ASSERT_TRUE(track);

    // This artist is used twice, in the album and in the track, as the reply names it in both
    // places.
    SpotifyArtist bandOfHorses = artist("0OdUWJ0sBjDrqHygGUXeCF", "Band of Horses");
    // The values go by position: id, name, uri, pictures, artists. A picture is its url, width and
    // height.
    SpotifyAlbum album{"4hbhi6sBXK5VjJOrEG5Y8H", "Everything All the Time",
                       "spotify:album:4hbhi6sBXK5VjJOrEG5Y8H",
                       QList<SpotifyImage>{{"https://i.scdn.co/image/ab67616d0000b273a", 640, 640},
                                           {"https://i.scdn.co/image/ab67616d00004851a", 64, 64}},
                       QList<SpotifyArtist>{bandOfHorses}};
    // The helper sets id, name and the matching uri and leaves the optional fields absent; those
    // the reply holds are filled in below.
    SpotifyTrack expected = test::track("4iV5W9uYEdYUVa79Axb7Rh", "The Funeral");
    expected.durationMS = 314120;
    expected.artists = QList<SpotifyArtist>{bandOfHorses, artist("5INjqkS1o8h1imAzPqGZBb", "Tame Impala")};
    expected.album = album;
    EXPECT_EQ(*track, expected);
    EXPECT_EQ(track->artistNames(), QStringLiteral("Band of Horses, Tame Impala"));
    EXPECT_EQ(track->identity(), QStringLiteral("4iV5W9uYEdYUVa79Axb7Rh"));
}

// A row is one of two kinds, chosen by error: null means that the track must read and the other
// fields apply, otherwise they are not looked at.
struct TrackCase {
    // This becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    const char *json;
    // For a track that reads: its id (empty for none) and duration.
    const char *trackID;
    // Absent both when the key is missing and when its value is null.
    std::optional<qint64> durationMS;
    // For one that does not: the words of the error.
    const char *error;
};

class TrackDecoding : public testing::TestWithParam<TrackCase> {};

// There is no partly read track: either all given fields decode, or the caller gets nothing but
// the error text.
TEST_P(TrackDecoding, ReadsOrFailsAsAWhole)
{
    const TrackCase &row = GetParam();
    QString error;
    const auto track = decoded<SpotifyTrack>(row.json, &error);
    if (row.error) {
        EXPECT_FALSE(track) << "decoded although it should not";
        // A row holds only the telling part of the message, the field's path and what is wrong
        // with it, so the rest of the wording may change.
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.error))) << error.toStdString();
        // The return is needed, because the checks below dereference the track and the row's
        // trackID, which is null in error rows.
        return;
    }
    ASSERT_TRUE(track) << error.toStdString();
    // The first character is tested: an empty text stands for "no id" and is turned into an absent
    // value before the comparison.
    EXPECT_EQ(track->trackID, *row.trackID ? std::optional<QString>(row.trackID) : std::nullopt);
    EXPECT_EQ(track->durationMS, row.durationMS);
    // Without an id, the uri tells rows apart.
    EXPECT_EQ(track->identity(), *row.trackID ? QString::fromUtf8(row.trackID) : track->uri);
}

// Whole numbers are judged by value, not spelling, so 2.5e3 reads as 2500. The limit is 2 to the
// 53rd, 9007199254740992; the refused row uses the number two above it, since the one between has
// no double of its own. An optional field may be missing or null, but a value of the wrong type
// fails the track. So does a fault deep inside: the second picture without a url is reported as
// 'album.images[1].url', counted from 0. A track may lack an id, an album may not.
INSTANTIATE_TEST_SUITE_P(
    Rows, TrackDecoding,
    testing::Values(
        TrackCase{"minimal", R"({"name": "N", "uri": "spotify:track:x", "id": "x"})", "x", std::nullopt, nullptr},
        TrackCase{"nullId", R"({"id": null, "name": "N", "uri": "spotify:local:a:b:N:1"})", "", std::nullopt, nullptr},
        TrackCase{"noId", R"({"name": "N", "uri": "spotify:track:x", "duration_ms": 1000})", "", 1000, nullptr},
        TrackCase{"nullsAreAbsent", R"({"name": "N", "uri": "u", "id": "x", "duration_ms": null, "artists": null, "album": null})", "x", std::nullopt, nullptr},
        TrackCase{"largestWholeNumber", R"({"name": "N", "uri": "u", "id": "x", "duration_ms": 9007199254740992})", "x", 9007199254740992, nullptr},
        TrackCase{"negativeWholeNumber", R"({"name": "N", "uri": "u", "id": "x", "duration_ms": -5})", "x", -5, nullptr},
        TrackCase{"exponentWholeNumber", R"({"name": "N", "uri": "u", "id": "x", "duration_ms": 2.5e3})", "x", 2500, nullptr},
        TrackCase{"fraction", R"({"name": "N", "uri": "u", "duration_ms": 1000.5})", nullptr, std::nullopt, "'duration_ms' is not a whole number"},
        TrackCase{"beyond2to53", R"({"name": "N", "uri": "u", "duration_ms": 9007199254740994})", nullptr, std::nullopt, "'duration_ms' is not a whole number"},
        TrackCase{"durationAsText", R"({"name": "N", "uri": "u", "duration_ms": "1000"})", nullptr, std::nullopt, "'duration_ms' is not a number"},
        TrackCase{"idAsNumber", R"({"name": "N", "uri": "u", "id": 7})", nullptr, std::nullopt, "'id' is not a text"},
        TrackCase{"noName", R"({"uri": "u"})", nullptr, std::nullopt, "'name' is missing"},
        TrackCase{"nullUri", R"({"name": "N", "uri": null})", nullptr, std::nullopt, "'uri' is null"},
        TrackCase{"albumImageWithoutUrl", R"({"name": "N", "uri": "u", "album": {"id": "a", "name": "A", "uri": "spotify:album:a", "images": [{"url": "x"}, {"width": 64}]}})", nullptr, std::nullopt, "'album.images[1].url' is missing"},
        TrackCase{"localAlbumWithoutId", R"({"name": "N", "uri": "u", "album": {"id": null, "name": "A", "uri": null}})", nullptr, std::nullopt, "'album.id' is null"},
        TrackCase{"oneBadArtist", R"({"name": "N", "uri": "u", "artists": [{"id": "a", "name": "A", "uri": "ua"}, {"id": "b", "name": "B"}]})", nullptr, std::nullopt, "'artists[1].uri' is missing"},
        TrackCase{"artistsNotAList", R"({"name": "N", "uri": "u", "artists": {"id": "a"}})", nullptr, std::nullopt, "'artists' is not a list"},
        TrackCase{"notAnObject", R"([{"name": "N", "uri": "u"}])", nullptr, std::nullopt, "the reply is not an object"},
        TrackCase{"notJson", R"({"name": "N", "uri": )", nullptr, std::nullopt, "the reply is not JSON"}),
    [](const auto &info) { return std::string(info.param.name); });

// An absent list and an empty one both give an empty text, so a caller need not tell them apart.
// The separator stands only between names.
TEST(SpotifyCatalogueDecoding, ArtistNamesJoinWithCommaAndSpace)
{
    SpotifyTrack track = test::track("t", "T");
    EXPECT_EQ(track.artistNames(), QString());
    track.artists = QList<SpotifyArtist>{};
    EXPECT_EQ(track.artistNames(), QString());
    track.artists = QList<SpotifyArtist>{artist("a", "A")};
    EXPECT_EQ(track.artistNames(), QStringLiteral("A"));
    track.artists->append(artist("b", "B"));
    EXPECT_EQ(track.artistNames(), QStringLiteral("A, B"));
}

// Both stored shapes must give the same kind of record, with the count in its last field, so
// callers do not see which shape was sent.
TEST(SpotifyCatalogueDecoding, StoredPlaylistsInBothShapes)
{
    const auto old = decoded<SpotifyPlaylist>(spotifyData("playlist_old_shape.json"));
    ASSERT_TRUE(old);
    // The second pair of parentheses is needed: without it the macro would split its arguments at
    // the commas inside the braces. The picture here has a url but no size, which is still a valid
    // picture.
    EXPECT_EQ(*old, (SpotifyPlaylist{"37i9dQZF1DXcBWIGoYBM5M", "Evening Acoustic",
                                     "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M",
                                     SpotifyUserRef{"spotify", QStringLiteral("Spotify")}, false,
                                     QList<SpotifyImage>{{"https://i.scdn.co/image/ab67706f00000002b", std::nullopt, std::nullopt}},
                                     75}));

    const auto current = decoded<SpotifyPlaylist>(spotifyData("playlist_current_shape.json"));
    ASSERT_TRUE(current);
    // The owner has no display name and there are no pictures; both stay absent and do not fail
    // the playlist.
    EXPECT_EQ(*current, (SpotifyPlaylist{"3cEYpjA9oz9GiPac4AsH4n", "Road Trip",
                                         "spotify:playlist:3cEYpjA9oz9GiPac4AsH4n",
                                         SpotifyUserRef{"jmperezperez", std::nullopt}, true,
                                         std::nullopt, 12}));
}

// Works like the track rows: a non-null error means that the playlist must fail, and total and
// hasImages are then not checked.
struct PlaylistCase {
    const char *name;
    // Raw JSON members without a leading comma; an empty text adds nothing.
    const char *fields; // added to {"id": "p", "name": "P", "uri": "spotify:playlist:p"}
    std::optional<qint64> total;
    // Tells only whether a picture list is present, not what is in it.
    bool hasImages;
    const char *error;
};

class PlaylistDecoding : public testing::TestWithParam<PlaylistCase> {};

TEST_P(PlaylistDecoding, CountAndPicturesAreLenientTheRestStrict)
{
    const PlaylistCase &row = GetParam();
    // The object is left open here; the row's fields and the closing brace are appended below.
    QByteArray json = R"({"id": "p", "name": "P", "uri": "spotify:playlist:p")";
    // The comma is added only with fields after it, since a trailing comma would make the text
    // invalid JSON and the "neitherKey" row would fail for the wrong reason.
    if (*row.fields)
        json += QByteArray(", ") + row.fields;
    json += "}";
    QString error;
    const auto playlist = decoded<SpotifyPlaylist>(json, &error);
    if (row.error) {
        EXPECT_FALSE(playlist);
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.error))) << error.toStdString();
        // Leaves before the checks that dereference the playlist.
        return;
    }
    ASSERT_TRUE(playlist) << error.toStdString();
    EXPECT_EQ(playlist->total, row.total);
    EXPECT_EQ(playlist->images.has_value(), row.hasImages);
}

// The count comes from "items" if its total is a whole number; if it is null, a fraction or not
// inside an object, "tracks" is tried, and with neither the count is absent. So 12 wins over 5,
// but 1.5 gives way to 5. One bad picture drops the whole list while the playlist still reads,
// whereas the same fault in a track's album fails the track. Owner and collaborative are strict,
// and a fault there fails the playlist.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlaylistDecoding,
    testing::Values(
        PlaylistCase{"itemsWinsOverTracks", R"("items": {"total": 12, "href": "h"}, "tracks": {"total": 5})", 12, false, nullptr},
        PlaylistCase{"tracksWithoutItems", R"("tracks": {"total": 5})", 5, false, nullptr},
        PlaylistCase{"itemsTotalNull", R"("items": {"total": null}, "tracks": {"total": 5})", 5, false, nullptr},
        PlaylistCase{"itemsIsText", R"("items": "12", "tracks": {"total": 5})", 5, false, nullptr},
        PlaylistCase{"itemsTotalFraction", R"("items": {"total": 1.5}, "tracks": {"total": 5})", 5, false, nullptr},
        PlaylistCase{"tracksIsList", R"("tracks": [1, 2])", std::nullopt, false, nullptr},
        PlaylistCase{"neitherKey", "", std::nullopt, false, nullptr},
        PlaylistCase{"bothWithoutTotal", R"("items": {"href": "h"}, "tracks": {"href": "h"})", std::nullopt, false, nullptr},
        PlaylistCase{"images", R"("images": [{"url": "x", "width": null}])", std::nullopt, true, nullptr},
        PlaylistCase{"imageWithoutUrl", R"("images": [{"width": 64}])", std::nullopt, false, nullptr},
        PlaylistCase{"imageWidthFraction", R"("images": [{"url": "x", "width": 6.4}])", std::nullopt, false, nullptr},
        PlaylistCase{"imagesNull", R"("images": null)", std::nullopt, false, nullptr},
        PlaylistCase{"imagesNotAList", R"("images": "x")", std::nullopt, false, nullptr},
        PlaylistCase{"ownerWithoutId", R"("owner": {"display_name": "D"})", std::nullopt, false, "'owner.id' is missing"},
        PlaylistCase{"collaborativeText", R"("collaborative": "true")", std::nullopt, false, "'collaborative' is not true or false"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
