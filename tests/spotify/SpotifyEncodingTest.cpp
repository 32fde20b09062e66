// Writing the encodable Spotify records back as JSON (absent fields left out, the playlist's
// count under "items"), and their equality and hashing.

#include "SpotifyTestSupport.h"

#include "spotify/SpotifyJsonWriter.h"

#include <QSet>

using namespace tw;
using namespace tw::test;

namespace {

// QJsonObject keeps its keys sorted, so the bytes are predictable and tests can compare them
// exactly.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Goes through JSON text and not just the object, so the value passes the same decoder that reads
// replies. T needs a toJson method.
template <class T>
T roundTripped(const T &value)
{
    return decodeSpotifyJson<T>(compact(value.toJson()));
}

// The second picture has no width, so a round trip also covers an absent field inside a list. Each
// call builds a new value, which lets a test change one copy and compare it with another.
SpotifyAlbum fullAlbum()
{
    return {"al", "Album", "spotify:album:al",
            QList<SpotifyImage>{{"big", 640, 640}, {"small", std::nullopt, 64}},
            QList<SpotifyArtist>{{"a", "A", "spotify:artist:a", QList<SpotifyImage>{{"x", 1, 1}}}}};
}

// A track with its optional fields filled in, the nested album included, for tests that need
// something in every place.
SpotifyTrack fullTrack()
{
    SpotifyTrack track = test::track("t", "Song");
    track.durationMS = 241000;
    track.artists = QList<SpotifyArtist>{artist("a", "A")};
    track.album = fullAlbum();
    return track;
}

// Each record is tried with its optional fields set, and the track and device also bare, because
// an absent field must come back absent and not as zero or empty.
TEST(SpotifyEncoding, RecordsComeBackEqual)
{
    EXPECT_EQ(roundTripped(fullTrack()), fullTrack());
    EXPECT_EQ(roundTripped(test::track("t", "Bare")), test::track("t", "Bare"));
    EXPECT_EQ(roundTripped(fullAlbum()), fullAlbum());
    const SpotifyPlaylist playlist{"p", "P", "spotify:playlist:p", SpotifyUserRef{"u", QStringLiteral("U")},
                                   true, QList<SpotifyImage>{{"i", 3, 4}}, 7};
    EXPECT_EQ(roundTripped(playlist), playlist);
    const SpotifyUser user{"u", std::nullopt};
    EXPECT_EQ(roundTripped(user), user);
    const SpotifyDevice device{QStringLiteral("d"), "Den", "Speaker", true, false, 35};
    EXPECT_EQ(roundTripped(device), device);
    const SpotifyDevice bareDevice{std::nullopt, "Den", "TV", false, std::nullopt, std::nullopt};
    EXPECT_EQ(roundTripped(bareDevice), bareDevice);
}

// The expected bytes list the keys in alphabetical order, not in the order of the fields. A null
// in place of a missing key would show up in them.
TEST(SpotifyEncoding, AbsentFieldsAreLeftOutNeverNull)
{
    EXPECT_EQ(compact(test::track("t", "Song").toJson()),
              QByteArray(R"({"id":"t","name":"Song","uri":"spotify:track:t"})"));
    EXPECT_EQ(compact(SpotifyImage{"u", std::nullopt, 5}.toJson()), QByteArray(R"({"height":5,"url":"u"})"));
    EXPECT_EQ(compact(SpotifyDevice{std::nullopt, "N", "TV", false, std::nullopt, std::nullopt}.toJson()),
              QByteArray(R"({"is_active":false,"name":"N","type":"TV"})"));
    EXPECT_EQ(compact(SpotifyUser{"u", QStringLiteral("Name")}.toJson()),
              QByteArray(R"({"display_name":"Name","id":"u"})"));
}

// Only the "items" form is written, though the decoder also accepts a count under "tracks".
TEST(SpotifyEncoding, PlaylistWritesItsCountUnderItems)
{
    SpotifyPlaylist playlist{"p", "P", "u", std::nullopt, std::nullopt, std::nullopt, 7};
    EXPECT_EQ(compact(playlist.toJson()), QByteArray(R"({"id":"p","items":{"total":7},"name":"P","uri":"u"})"));
    EXPECT_EQ(roundTripped(playlist), playlist);
    // Without a count "items" is still written, as an empty object, and reading that gives an
    // absent count again.
    playlist.total = std::nullopt;
    EXPECT_EQ(compact(playlist.toJson()), QByteArray(R"({"id":"p","items":{},"name":"P","uri":"u"})"));
    EXPECT_EQ(roundTripped(playlist), playlist);
}

TEST(SpotifyEncoding, EqualityAndHashCoverEveryField)
{
    SpotifyAlbum reordered = fullAlbum();
    // The same two pictures in the other order make a different album, so the order of a list
    // counts.
    std::swap((*reordered.images)[0], (*reordered.images)[1]);
    EXPECT_NE(reordered, fullAlbum());

    // Same id, other artwork: a different track.
    SpotifyTrack otherArt = fullTrack();
    (*otherArt.album->images)[0].url = QStringLiteral("other");
    EXPECT_NE(otherArt, fullTrack());
    // Identity looks at the id alone, so it stays the same while equality already differs.
    EXPECT_EQ(otherArt.identity(), fullTrack().identity());

    // An absent field differs from an empty or zero one.
    SpotifyTrack noArtists = fullTrack();
    noArtists.artists = std::nullopt;
    SpotifyTrack emptyArtists = fullTrack();
    emptyArtists.artists = QList<SpotifyArtist>{};
    EXPECT_NE(noArtists, emptyArtists);

    // Five values go in and the repeated full track falls together with the first, which leaves
    // four.
    QSet<SpotifyTrack> tracks{fullTrack(), fullTrack(), otherArt, noArtists, emptyArtists};
    EXPECT_EQ(tracks.size(), 4);
    // Equal values must hash alike under the same seed, or a set would keep both. The second value
    // is rebuilt from JSON, so it shares no data with the first.
    EXPECT_EQ(qHash(fullTrack(), 3), qHash(roundTripped(fullTrack()), 3));

    const SpotifyPlaylist playlist{"p", "P", "u", SpotifyUserRef{"o", std::nullopt}, std::nullopt, std::nullopt, 7};
    SpotifyPlaylist recounted = playlist;
    recounted.total = 8;
    SpotifyPlaylist notCollaborative = playlist;
    notCollaborative.collaborative = false;
    // Four values with one repeated give three: a count of 8 differs from 7, and collaborative set
    // to false differs from absent.
    EXPECT_EQ((QSet<SpotifyPlaylist>{playlist, recounted, notCollaborative, playlist}.size()), 3);

    const SpotifyDevice device{QStringLiteral("d"), "N", "TV", false, std::nullopt, std::nullopt};
    SpotifyDevice active = device;
    active.isActive = true;
    EXPECT_EQ((QSet<SpotifyDevice>{device, active, device}.size()), 2);
}

} // namespace
