/*
 * Builds the log entries for calls made to the fixture Spotify service, one factory per kind of
 * call. Each starts from make() and fills only the values its kind uses, leaving the rest at their
 * defaults, so an expected entry built by the same factory compares equal to a logged one.
 */
#include "spotify/MockSpotifyCall.h"

namespace tw {

namespace {
MockSpotifyCall make(MockSpotifyCall::Kind kind)
{
    MockSpotifyCall call;
    call.kind = kind;
    return call;
}
} // namespace

MockSpotifyCall MockSpotifyCall::seek(QString deviceID, qint64 positionMS)
{
    MockSpotifyCall call = make(Kind::seek);
    call.deviceID = std::move(deviceID);
    call.positionMS = positionMS;
    return call;
}

MockSpotifyCall MockSpotifyCall::search(QString query, QList<SpotifySearchType> types, qint64 offset)
{
    MockSpotifyCall call = make(Kind::search);
    call.query = std::move(query);
    call.types = std::move(types);
    call.offset = offset;
    return call;
}

// An absent device stays absent and does not equal an empty device ID.
MockSpotifyCall MockSpotifyCall::play(SpotifyPlayRequest request, std::optional<QString> deviceID)
{
    MockSpotifyCall call = make(Kind::play);
    call.request = std::move(request);
    call.deviceID = std::move(deviceID);
    return call;
}

MockSpotifyCall MockSpotifyCall::transfer(QString deviceID, bool play)
{
    MockSpotifyCall call = make(Kind::transfer);
    call.deviceID = std::move(deviceID);
    // flag is shared with setSaved(), so its meaning depends on kind.
    call.flag = play;
    return call;
}

MockSpotifyCall MockSpotifyCall::add(QString playlistID, QList<QString> uris)
{
    MockSpotifyCall call = make(Kind::add);
    call.playlistID = std::move(playlistID);
    call.uris = std::move(uris);
    return call;
}

// Carries the same values as add(); kind alone tells the two apart. The order of the URIs counts
// in comparisons: a, b differs from b, a.
MockSpotifyCall MockSpotifyCall::remove(QString playlistID, QList<QString> uris)
{
    MockSpotifyCall call = make(Kind::remove);
    call.playlistID = std::move(playlistID);
    call.uris = std::move(uris);
    return call;
}

MockSpotifyCall MockSpotifyCall::create(QString name)
{
    MockSpotifyCall call = make(Kind::create);
    call.name = std::move(name);
    return call;
}

MockSpotifyCall MockSpotifyCall::setSaved(QString uri, bool saved)
{
    MockSpotifyCall call = make(Kind::setSaved);
    call.uri = std::move(uri);
    // False is also the default of flag, so it says something only together with this kind.
    call.flag = saved;
    return call;
}

} // namespace tw
