// The web service against the loopback stand-in: the signed-in state and names, sign-in with
// the profile, and how each operation reshapes its reply.
#include "SpotifyErrorMatch.h"
#include "SpotifyRig.h"

using namespace tw;
using namespace tw::test;
using std::chrono::seconds;

namespace {

QStringList uris(const QList<SpotifyTrack> &tracks)
{
    QStringList out;
    for (const SpotifyTrack &track : tracks)
        out << track.uri;
    return out;
}

} // namespace

TEST(SpotifyWebService, NamesComeFromTheHeldTokens)
{
    // `shownName` is what userName() should give, which can differ from the name that is held.
    struct Row {
        std::optional<QString> userID;
        std::optional<QString> userName;
        std::optional<QString> shownName;
    };
    SpotifyRig signedOut;
    auto service = signedOut.service();
    EXPECT_FALSE(service->isSignedIn());
    EXPECT_EQ(service->userID(), std::nullopt);
    EXPECT_EQ(service->userName(), std::nullopt);
    // Without a name the id is shown in its place. A name that is present but empty counts as a
    // name and is shown empty, so the fallback depends on absence and not on length.
    const std::vector<Row> rows{{std::nullopt, std::nullopt, std::nullopt},
                                {QStringLiteral("u1"), std::nullopt, QStringLiteral("u1")},
                                {QStringLiteral("u1"), QString(), QString()},
                                {QStringLiteral("u1"), QStringLiteral("Ann"), QStringLiteral("Ann")}};
    for (const Row &row : rows) {
        SpotifyRig rig;
        SpotifyTokens tokens = rig.heldTokens(seconds(100));
        tokens.userID = row.userID;
        tokens.userName = row.userName;
        rig.store->tokens = tokens;
        // The tokens must be in the store before this line, because the auth picks them up when it
        // is made. Replacing the rig's auth also has to come before service(), so that the service
        // is built on the new one.
        rig.auth = std::make_shared<SpotifyAuth>(rig.http, rig.store, rig.webAuth, rig.clock.function());
        auto signedIn = rig.service();
        EXPECT_TRUE(signedIn->isSignedIn());
        EXPECT_EQ(signedIn->userID(), row.userID);
        EXPECT_EQ(signedIn->userName(), row.shownName);
    }
}

TEST(SpotifyWebService, SignInReadsTheProfileOrSignsOutAgain)
{
    {
        SpotifyRig rig;
        auto service = rig.service();
        test::await(service->signIn(kStandInClientID));
        EXPECT_TRUE(service->isSignedIn());
        EXPECT_EQ(service->userID(), QString::fromLatin1(FakeSpotify::kUserID));
        EXPECT_EQ(service->userName(), QString::fromLatin1(FakeSpotify::kUserName));
        // The profile is read after the tokens arrive, so the name has to be written to the store
        // in a second step; otherwise it would be lost at the next start.
        EXPECT_EQ(rig.store->tokens->userName, QString::fromLatin1(FakeSpotify::kUserName));
        service->signOut();
        EXPECT_FALSE(service->isSignedIn());
        EXPECT_FALSE(rig.store->tokens);
    }
    {
        SpotifyRig rig;
        // The sign-in itself goes through and only the profile read after it is cut off.
        HttpAnswer cut = HttpAnswer::json(200, R"({"id":"x"})");
        cut.cutShort = true;
        rig.spotify.queueAnswers(QStringLiteral("/v1/me"), {cut});
        auto service = rig.service();
        const std::optional<SpotifyError> failure = test::spotifyFailure(service->signIn(kStandInClientID));
        EXPECT_TRUE(failure && failure->kind() == SpotifyError::Kind::network) << describe(failure);
        // Half a sign-in is undone: the tokens already received are dropped from memory and store,
        // so the user is not left signed in after being shown an error.
        EXPECT_FALSE(service->isSignedIn());
        EXPECT_FALSE(rig.store->tokens);
    }
    {
        SpotifyRig rig;
        auto service = rig.service();
        // A client ID of nothing but spaces counts as none at all.
        EXPECT_SPOTIFY_ERROR(service->signIn(QStringLiteral("  ")), SpotifyError::noClientID());
    }
}

TEST(SpotifyWebService, ReshapesPagesDevicesAndFlags)
{
    SpotifyRig rig;
    rig.signInWith(seconds(3600));
    auto service = rig.service();

    // Two of the playlist's five entries hold no track; the page's numbers stay the server's.
    const SpotifyPage<SpotifyTrack> items = test::await(service->playlistItems(QStringLiteral("pl1"), 0));
    EXPECT_EQ(uris(items.items), QStringList({"spotify:track:t1", "spotify:track:t2", "spotify:episode:e1"}));
    // The total stays 5 although three items are left. Paging counts in the server's positions, so
    // a total or offset reduced to the readable items would make later pages overlap or stop
    // short.
    EXPECT_EQ(items.total, 5);
    EXPECT_EQ(items.offset, 0);
    EXPECT_TRUE(items.next.has_value());
    EXPECT_EQ(uris(test::await(service->likedSongs(0)).items), QStringList({"spotify:track:t2"}));

    // An album's tracks carry the album asked for, unless they name their own.
    SpotifyAlbum album;
    album.id = QStringLiteral("al1");
    album.name = QStringLiteral("Kind of Blue");
    album.uri = QStringLiteral("spotify:album:al1");
    const SpotifyPage<SpotifyTrack> tracks = test::await(service->albumTracks(album, 0));
    // Stops the test here when the count is wrong, since the lines below index into the list.
    ASSERT_EQ(tracks.items.size(), 2);
    // The first track came without an album and gets the whole one that was passed in, not just
    // its id. The second names its own, which must not be overwritten.
    EXPECT_EQ(tracks.items[0].album, album);
    EXPECT_EQ(tracks.items[1].album->id, QStringLiteral("other"));

    // The device that does not read is left out; the others keep their order.
    QStringList names;
    for (const SpotifyDevice &device : test::await(service->devices()))
        names << device.name;
    EXPECT_EQ(names, QStringList({"Living Room", "Phone"}));

    // The queue stays lossy for its caller.
    const SpotifyQueue queue = test::await(service->queue());
    ASSERT_EQ(queue.queue.size(), 2);
    // Unlike a page, where an entry without a track is dropped, the queue keeps the place of one
    // that could not be read and leaves its value empty. The caller still sees two entries and
    // decides what to do.
    EXPECT_FALSE(queue.queue[1].value.has_value());

    struct SavedRow {
        const char *reply;
        bool saved;
    };
    // The endpoint answers with a list, one flag per URI asked about. Only the first flag counts,
    // as only one URI is sent, and an empty list means not saved.
    for (const SavedRow row : {SavedRow{"[]", false}, SavedRow{"[true,false]", true}, SavedRow{"[false]", false}}) {
        rig.spotify.setResource(QStringLiteral("/v1/me/library/contains"), row.reply);
        EXPECT_EQ(test::await(service->isSaved(QStringLiteral("spotify:track:t1"))), row.saved) << row.reply;
    }
    // Looks at the request as well, since the fixed replies above would come back whatever URI was
    // asked for.
    EXPECT_EQ(rig.spotify.requestsTo(QStringLiteral("/v1/me/library/contains")).last().queryValue(QStringLiteral("uris")),
              QStringLiteral("spotify:track:t1"));

    // Saving and removing share one path and differ only in the method; the URI goes in the query
    // both times.
    for (const bool saved : {true, false}) {
        test::await(service->setSaved(QStringLiteral("spotify:track:t9"), saved));
        const HttpRequestRecord edit = rig.spotify.requestsTo(QStringLiteral("/v1/me/library")).last();
        EXPECT_EQ(edit.method, saved ? QByteArray("PUT") : QByteArray("DELETE"));
        EXPECT_EQ(edit.queryValue(QStringLiteral("uris")), QStringLiteral("spotify:track:t9"));
    }
}

TEST(SpotifyWebService, PlaybackStateIsEmptyOrDecodedStrictly)
{
    SpotifyRig rig;
    rig.signInWith(seconds(3600));
    auto service = rig.service();
    // No content means that nothing is playing, which is a normal answer and not an error.
    EXPECT_EQ(test::await(service->playbackState()), std::nullopt); // the stand-in's 204

    // The snapshot gives no device and few other fields, so their absence must not make it
    // unreadable.
    rig.spotify.setResource(QStringLiteral("/v1/me/player"),
                            R"({"is_playing":true,"progress_ms":1000,"item":{"name":"So What","uri":"spotify:track:t1"}})");
    const std::optional<SpotifyPlaybackState> playing = test::await(service->playbackState());
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->progressMS, 1000);

    // A body that is no snapshot fails with the decoder's own error, not "unexpected reply".
    rig.spotify.setResource(QStringLiteral("/v1/me/player"), R"({"is_playing":"yes"})");
    EXPECT_THROW(test::await(service->playbackState()), SpotifyDecodingError);
}

TEST(SpotifyWebService, WritesGoOutAsTheirEndpoints)
{
    SpotifyRig rig;
    rig.signInWith(seconds(3600));
    auto service = rig.service();
    test::await(service->play(SpotifyPlayRequest::context(QStringLiteral("spotify:playlist:pl1")), QStringLiteral("d1")));
    test::await(service->transfer(QStringLiteral("d1"), true));
    test::await(service->seek(QStringLiteral("d1"), 42));
    test::await(service->addToPlaylist(QStringLiteral("pl1"), {QStringLiteral("spotify:track:t1")}));
    test::await(service->removeFromPlaylist(QStringLiteral("pl1"), {QStringLiteral("spotify:track:t1")}));
    EXPECT_EQ(test::await(service->createPlaylist(QStringLiteral("New Playlist"))).id, QStringLiteral("new1"));
    EXPECT_EQ(test::await(service->playlist(QStringLiteral("pl1"))).name, QStringLiteral("Evening Jazz"));
    QStringList sent;
    for (const HttpRequestRecord &request : rig.spotify.requests())
        sent << QString::fromLatin1(request.method) + u' ' + request.path + (request.query.isEmpty() ? QString() : u'?' + request.query);
    EXPECT_EQ(sent, QStringList({"PUT /v1/me/player/play?device_id=d1", "PUT /v1/me/player", "PUT /v1/me/player/seek?device_id=d1&position_ms=42",
                                 "POST /v1/playlists/pl1/items", "DELETE /v1/playlists/pl1/items", "POST /v1/me/playlists",
                                 "GET /v1/playlists/pl1"}));
}

TEST(SpotifyWebService, RefusesDotAndEmptyIdsBeforeAnyRequest)
{
    // "." and ".." would be taken out of the path by URL normalisation (".." climbs to
    // "/v1"), "" would leave the segment empty: each is answered as Spotify answers an
    // unknown id, and nothing is sent, not even a token request.
    SpotifyRig rig;
    rig.signInWith(seconds(3600));
    auto service = rig.service();
    // A valid URI, so that for the two edits the id is the only thing that can be refused.
    const QList<QString> uri{QStringLiteral("spotify:track:t1")};
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        SpotifyAlbum album;
        album.id = id;
        // The array runs all five operations that put an id into the path before any result is
        // checked, so one wrong answer does not hide the others.
        const std::optional<SpotifyError> failures[] = {
            spotifyFailure(service->playlistItems(id, 0)),
            spotifyFailure(service->albumTracks(album, 0)),
            spotifyFailure(service->addToPlaylist(id, uri)),
            spotifyFailure(service->removeFromPlaylist(id, uri)),
            spotifyFailure(service->playlist(id)),
        };
        for (const std::optional<SpotifyError> &failure : failures) {
            // The error is built without a message from the server, as there was no server reply
            // to take one from.
            EXPECT_EQ(failure, SpotifyError::http(404, std::nullopt)) << "id \"" << id.toStdString() << "\": " << describe(failure);
            EXPECT_EQ(describe(failure), "Spotify error 404.");
        }
    }
    EXPECT_EQ(rig.spotify.requests().size(), 0);

    // An id that only holds dots among other characters stays in its own segment.
    spotifyFailure(service->playlist(QStringLiteral("..x")));
    ASSERT_EQ(rig.spotify.requests().size(), 1);
    EXPECT_EQ(rig.spotify.requests().first().path, QStringLiteral("/v1/playlists/..x"));
}

TEST(SpotifyWebService, KeepsAtMostThePageSizeOfAnOverlongPage)
{
    // Spotify never sends more than the limit asked for; a reply that does is cut to it, so
    // the lists the windows lay out stay at one page per request.
    SpotifyRig rig;
    rig.signInWith(seconds(3600));
    auto service = rig.service();
    // Builds a page of `count` entries numbered from x0. With `wrap` an entry sits inside an
    // object under that key, as in {"track":{...}}, and with nullptr it stands bare. One shape
    // serves all kinds, with the owner included for the playlists.
    const auto items = [](int count, const char *kind, const char *wrap) {
        QByteArray list;
        for (int i = 0; i < count; ++i) {
            const QByteArray item = QStringLiteral(R"({"id":"x%1","name":"N%1","uri":"spotify:%2:x%1","owner":{"id":"o"}})")
                                        .arg(i)
                                        .arg(QLatin1String(kind))
                                        .toUtf8();
            // The comma goes before every entry but the first, so the list has no trailing one,
            // which JSON would not allow.
            list += (i ? "," : "") + (wrap ? QByteArray("{\"") + wrap + "\":" + item + "}" : item);
        }
        return R"({"offset":100,"total":100000,"next":"http://stand-in/next","items":[)" + list + "]}";
    };
    // The sizes sit around the limits on purpose: far over at 3000, 120 and 400, one over at 51
    // and 11, and exactly full at 50.
    rig.spotify.setResource(QStringLiteral("/v1/me/playlists"), items(3000, "playlist", nullptr));
    rig.spotify.setResource(QStringLiteral("/v1/playlists/pl1/items"), items(120, "track", "item"));
    rig.spotify.setResource(QStringLiteral("/v1/me/tracks"), items(51, "track", "track"));
    rig.spotify.setResource(QStringLiteral("/v1/albums/al1/tracks"), items(50, "track", nullptr));
    rig.spotify.setResource(QStringLiteral("/v1/search"), "{\"tracks\":" + items(11, "track", nullptr)
                                                               + ",\"artists\":" + items(400, "artist", nullptr) + "}");

    const SpotifyPage<SpotifyPlaylist> playlists = test::await(service->myPlaylists(100));
    EXPECT_EQ(playlists.items.size(), 50);
    // x49 is the fiftieth entry, so the cut came off the end.
    EXPECT_EQ(playlists.items.last().id, QStringLiteral("x49")) << "the first items are kept";
    // Cutting the items leaves the server's total alone, just as dropping unreadable ones does.
    EXPECT_EQ(playlists.total, 100000);
    EXPECT_EQ(test::await(service->playlistItems(QStringLiteral("pl1"), 100)).items.size(), 50);
    EXPECT_EQ(test::await(service->likedSongs(100)).items.size(), 50);
    SpotifyAlbum album;
    album.id = QStringLiteral("al1");
    EXPECT_EQ(test::await(service->albumTracks(album, 100)).items.size(), 50) << "a full page stays whole";
    const SpotifySearchResponse found = test::await(service->search(QStringLiteral("x"), allSpotifySearchTypes(), 0));
    ASSERT_TRUE(found.tracks && found.artists);
    // A search has a smaller page of ten, and the limit applies to each type separately: 11 tracks
    // and 400 artists both come down to 10.
    EXPECT_EQ(found.tracks->items.size(), 10);
    EXPECT_EQ(found.artists->items.size(), 10);
}
