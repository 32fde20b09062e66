// Every Web API call's request: method, path, escaped query, JSON body bytes, headers and
// time-out; ids escaped in paths; the origin given as a value.

#include "SpotifyTestSupport.h"

#include "spotify/SpotifyEndpoint.h"
#include "spotify/SpotifyURLEscaping.h"

using namespace tw;

namespace {

using Type = SpotifySearchType;

// One call and the exact request it must turn into. The texts are compared byte for byte, so
// escapes and the order of query items matter.
struct EndpointCase {
    const char *name;
    SpotifyEndpoint endpoint;
    const char *method;
    // Already percent-encoded and starting with a slash, since it is appended directly to the
    // origin and version.
    const char *pathAndQuery; // as sent, below the origin
    const char *body;         // null: no body
};

class EndpointRequest : public testing::TestWithParam<EndpointCase> {};

// Checks the request as a value first and then its conversion to Qt's own type, which must carry
// the same URL, token and time-out.
TEST_P(EndpointRequest, ExactRequest)
{
    const EndpointCase &row = GetParam();
    const SpotifyRequest request = row.endpoint.request(QStringLiteral("tok-123"));
    EXPECT_EQ(request.method, QByteArray(row.method));
    // The encoded form is compared because a decoded one would hide whether a sign was escaped.
    EXPECT_EQ(request.url.toEncoded(), QByteArray("https://api.spotify.com/v1") + row.pathAndQuery);
    // A null row body becomes an absent value, so a request with an empty body would not pass as
    // one without a body.
    EXPECT_EQ(request.body, row.body ? std::optional<QByteArray>(row.body) : std::nullopt);

    // The whole list is compared, so an extra header fails too. Content-Type is expected only
    // together with a body.
    QList<QPair<QByteArray, QByteArray>> headers{{"Authorization", "Bearer tok-123"}};
    if (row.body)
        headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    EXPECT_EQ(request.headers, headers);
    EXPECT_EQ(request.timeout, std::chrono::seconds(15));

    const QNetworkRequest network = request.networkRequest();
    EXPECT_EQ(network.url(), request.url);
    EXPECT_EQ(network.rawHeader("Authorization"), QByteArray("Bearer tok-123"));
    // Qt takes the time-out in milliseconds, so the 15 seconds above appear as 15000.
    EXPECT_EQ(network.transferTimeout(), 15000);
}

// The offset is passed through, while the page size is fixed at 10 for search and 50 for the
// lists. A negative seek of -5 is sent as 0. In a query "+" must become %2B, as many servers read
// a bare plus as a space, while the comma, slash, colon and question mark stay as they are. Tracks
// are added as plain uris but removed as objects holding a uri. A play offset of 0 is still
// written, and body keys come out in alphabetical order.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointRequest,
    testing::Values(
        EndpointCase{"seek", SpotifyEndpoint::seek("dev1", 90500), "PUT", "/me/player/seek?device_id=dev1&position_ms=90500", nullptr},
        EndpointCase{"seekZero", SpotifyEndpoint::seek("dev1", 0), "PUT", "/me/player/seek?device_id=dev1&position_ms=0", nullptr},
        EndpointCase{"seekNegative", SpotifyEndpoint::seek("dev1", -5), "PUT", "/me/player/seek?device_id=dev1&position_ms=0", nullptr},
        EndpointCase{"search", SpotifyEndpoint::search("a+b c", {Type::track, Type::artist}, 20), "GET",
                     "/search?q=a%2Bb%20c&type=track,artist&limit=10&offset=20", nullptr},
        EndpointCase{"searchAllKinds", SpotifyEndpoint::search(QString::fromUtf8("Björk & co=1#x/y?%"), allSpotifySearchTypes(), 0), "GET",
                     "/search?q=Bj%C3%B6rk%20%26%20co%3D1%23x/y?%25&type=track,playlist,album,artist&limit=10&offset=0", nullptr},
        EndpointCase{"myPlaylists", SpotifyEndpoint::myPlaylists(50), "GET", "/me/playlists?limit=50&offset=50", nullptr},
        EndpointCase{"playlistItems", SpotifyEndpoint::playlistItems("37i9dQZF1DX", 0), "GET", "/playlists/37i9dQZF1DX/items?limit=50&offset=0", nullptr},
        EndpointCase{"albumTracks", SpotifyEndpoint::albumTracks("4hbhi6sB", 100), "GET", "/albums/4hbhi6sB/tracks?limit=50&offset=100", nullptr},
        EndpointCase{"likedSongs", SpotifyEndpoint::likedSongs(0), "GET", "/me/tracks?limit=50&offset=0", nullptr},
        EndpointCase{"createPlaylist", SpotifyEndpoint::createPlaylist(QString::fromUtf8("Road \"Trip\" ☀")), "POST", "/me/playlists", "{\"name\":\"Road \\\"Trip\\\" ☀\",\"public\":false}"},
        EndpointCase{"addToPlaylist", SpotifyEndpoint::addToPlaylist("p1", {"spotify:track:a", "spotify:track:b"}), "POST", "/playlists/p1/items", R"({"uris":["spotify:track:a","spotify:track:b"]})"},
        EndpointCase{"removeFromPlaylist", SpotifyEndpoint::removeFromPlaylist("p1", {"spotify:track:a", "spotify:track:b"}), "DELETE", "/playlists/p1/items",
                     R"({"items":[{"uri":"spotify:track:a"},{"uri":"spotify:track:b"}]})"},
        EndpointCase{"playWithoutDevice", SpotifyEndpoint::play(std::nullopt, SpotifyPlayRequest::context("spotify:album:x")), "PUT", "/me/player/play", R"({"context_uri":"spotify:album:x"})"},
        EndpointCase{"playOnDevice", SpotifyEndpoint::play(QStringLiteral("d 1"), SpotifyPlayRequest::tracks({"spotify:track:a"}, 0)), "PUT", "/me/player/play?device_id=d%201",
                     R"({"offset":{"position":0},"uris":["spotify:track:a"]})"},
        EndpointCase{"transfer", SpotifyEndpoint::transfer("dev1", true), "PUT", "/me/player", R"({"device_ids":["dev1"],"play":true})"},
        EndpointCase{"transferPaused", SpotifyEndpoint::transfer("dev1", false), "PUT", "/me/player", R"({"device_ids":["dev1"],"play":false})"},
        EndpointCase{"playlist", SpotifyEndpoint::playlist("p1"), "GET", "/playlists/p1", nullptr},
        EndpointCase{"libraryContains", SpotifyEndpoint::libraryContains({"spotify:track:a", "spotify:track:b"}), "GET", "/me/library/contains?uris=spotify:track:a,spotify:track:b", nullptr},
        EndpointCase{"saveToLibrary", SpotifyEndpoint::saveToLibrary({"spotify:track:a"}), "PUT", "/me/library?uris=spotify:track:a", nullptr},
        EndpointCase{"removeFromLibrary", SpotifyEndpoint::removeFromLibrary({"spotify:track:a"}), "DELETE", "/me/library?uris=spotify:track:a", nullptr},
        EndpointCase{"me", SpotifyEndpoint::me(), "GET", "/me", nullptr},
        EndpointCase{"devices", SpotifyEndpoint::devices(), "GET", "/me/player/devices", nullptr},
        EndpointCase{"currentlyPlaying", SpotifyEndpoint::currentlyPlaying(), "GET", "/me/player/currently-playing", nullptr},
        EndpointCase{"playbackState", SpotifyEndpoint::playbackState(), "GET", "/me/player", nullptr},
        EndpointCase{"queue", SpotifyEndpoint::queue(), "GET", "/me/player/queue", nullptr},
        // Ids: letters and marks of any script pass (the URL carries them as UTF-8); "/"
        // and every other sign is escaped and so cannot leave the path segment. (QUrl writes
        // the unreserved "-._~" bare, which RFC 3986 counts as the same URL.)
        EndpointCase{"idWithSlash", SpotifyEndpoint::playlist("a/../b"), "GET", "/playlists/a%2F..%2Fb", nullptr},
        EndpointCase{"idWithLettersAndMarks", SpotifyEndpoint::playlistItems(QString::fromUtf8("Ärger\u0301x?#&"), 0), "GET",
                     "/playlists/%C3%84rger%CC%81x%3F%23%26/items?limit=50&offset=0", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// Tests the escaping alone, before QUrl takes part. That is why "-", "_", "." and "~" are escaped
// here, while the encoded URLs above show the dots bare.
TEST(SpotifyEndpoint, PathEscapesAllButLettersMarksAndDigits)
{
    // Letters beyond ASCII stay as they are at this step; it is the URL that later turns "Ä" into
    // %C3%84. The emoji takes two UTF-16 units in a QString, so it has to be escaped as one
    // character to give its four bytes.
    const std::pair<const char *, const char *> rows[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"a/b", "a%2Fb"},
        {"a-b_c.d~e", "a%2Db%5Fc%2Ed%7Ee"},
        {"a b+c%", "a%20b%2Bc%25"},
        {"Ärger", "Ärger"},
        {"e\u0301", "e\u0301"},      // a combining mark stays
        {"日本٣", "日本٣"},           // letters and digits of other scripts stay
        {"😀", "%F0%9F%98%80"},       // a symbol beyond the BMP, as its four UTF-8 bytes
        {"", ""},
    };
    for (const auto &[id, escaped] : rows)
        EXPECT_EQ(escapeSpotifyPathID(QString::fromUtf8(id)), QString::fromUtf8(escaped)) << id;
    // The path already holds the escaped id. With a bare slash the id would become two path
    // segments and name another resource.
    EXPECT_EQ(SpotifyEndpoint::playlist("a/b").path(), QStringLiteral("/playlists/a%2Fb"));
}

// The origin is handed to each request and not held in the endpoint, so the same call can go to a
// local server.
TEST(SpotifyEndpoint, OriginIsAValue)
{
    // The origin is only scheme, host and port; the version and path are added by the request.
    const SpotifyRequest request = SpotifyEndpoint::seek("d", 5).request("t", QUrl("http://127.0.0.1:45678"));
    EXPECT_EQ(request.url.toEncoded(), QByteArray("http://127.0.0.1:45678/v1/me/player/seek?device_id=d&position_ms=5"));
    // A slash at the end of the origin must not be doubled, and an IPv6 host keeps its brackets.
    EXPECT_EQ(SpotifyEndpoint::me().request("t", QUrl("http://[::1]:9/")).url.toEncoded(), QByteArray("http://[::1]:9/v1/me"));
}

TEST(SpotifyEndpoint, QueryItemsAndBodyAreValues)
{
    // The items are still unescaped texts in sending order, numbers included; the escaping happens
    // when the query is encoded.
    EXPECT_EQ(SpotifyEndpoint::search("q", {Type::album}, 3).queryItems(),
              (QList<QPair<QString, QString>>{{"q", "q"}, {"type", "album"}, {"limit", "10"}, {"offset", "3"}}));
    // An absent device adds no item at all, rather than a device_id with an empty value.
    EXPECT_TRUE(SpotifyEndpoint::play(std::nullopt, SpotifyPlayRequest::context("c")).queryItems().isEmpty());
    // Names are escaped like values, and an empty value keeps its "=".
    EXPECT_EQ(encodeSpotifyQuery({{"a b", "c+d"}, {"e", ""}}), QByteArray("a%20b=c%2Bd&e="));
}

// Two endpoints are equal when they are the same call with the same values; a shared path or
// argument is not enough.
TEST(SpotifyEndpoint, EqualityIsCaseAndValues)
{
    EXPECT_EQ(SpotifyEndpoint::search("q", {Type::track, Type::album}, 0), SpotifyEndpoint::search("q", {Type::track, Type::album}, 0));
    // The order of the types counts, since it shows in the request: "track,album" against
    // "album,track".
    EXPECT_NE(SpotifyEndpoint::search("q", {Type::track, Type::album}, 0), SpotifyEndpoint::search("q", {Type::album, Type::track}, 0));
    EXPECT_NE(SpotifyEndpoint::saveToLibrary({"u"}), SpotifyEndpoint::removeFromLibrary({"u"}));
    // No offset and an offset of 0 are different values, just as they give different bodies.
    EXPECT_NE(SpotifyEndpoint::play(std::nullopt, SpotifyPlayRequest::tracks({"u"})),
              SpotifyEndpoint::play(std::nullopt, SpotifyPlayRequest::tracks({"u"}, 0)));
    // Both calls use the path /me/player, but one reads the state and the other moves playback.
    EXPECT_NE(SpotifyEndpoint::playbackState(), SpotifyEndpoint::transfer("d", false));
}

} // namespace
