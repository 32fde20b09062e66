/*
 * Reads the player's snapshot and queue from JSON into plain records. Most of a snapshot may be
 * absent, and absence is kept apart from false or zero so that the caller can decide what it
 * means. playlistID() works afterwards on the context that was read.
 */
#include "spotify/SpotifyPlayback.h"

#include <QStringList>

namespace tw {

std::optional<QString> SpotifyPlaybackContext::playlistID() const
{
    if (type != QLatin1String("playlist"))
        return std::nullopt;
    // Empty pieces are skipped, so "spotify:playlist:" has two pieces and gives no id, while
    // "spotify:playlist:abc" gives "abc". A longer form such as "spotify:user:x:playlist:abc" has
    // five and is refused.
    const QStringList pieces = uri.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 3 || pieces[0] != QLatin1String("spotify")
        || pieces[1] != QLatin1String("playlist"))
        return std::nullopt;
    return pieces[2];
}

SpotifyPlaybackContext SpotifyPlaybackContext::fromJson(const SpotifyJsonNode &json)
{
    SpotifyPlaybackContext context;
    context.type = json.required<QString>("type");
    context.uri = json.required<QString>("uri");
    return context;
}

SpotifyPlaybackState::Disallows SpotifyPlaybackState::Disallows::fromJson(const SpotifyJsonNode &json)
{
    return {json.optional<bool>("seeking")};
}

SpotifyPlaybackState::Actions SpotifyPlaybackState::Actions::fromJson(const SpotifyJsonNode &json)
{
    Actions actions;
    actions.seeking = json.optional<bool>("seeking");
    actions.disallows = json.optional<Disallows>("disallows");
    return actions;
}

SpotifyPlaybackState SpotifyPlaybackState::fromJson(const SpotifyJsonNode &json)
{
    SpotifyPlaybackState state;
    state.device = json.optional<SpotifyDevice>("device");
    state.context = json.optional<SpotifyPlaybackContext>("context");
    // Lossy confines an unreadable track to this field, so the device, progress and the rest still
    // arrive.
    state.item = json.optional<Lossy<SpotifyTrack>>("item");
    state.actions = json.optional<Actions>("actions");
    state.progressMS = json.optional<qint64>("progress_ms");
    state.isPlaying = json.optional<bool>("is_playing");
    return state;
}

SpotifyQueue SpotifyQueue::fromJson(const SpotifyJsonNode &json)
{
    SpotifyQueue queue;
    queue.currentlyPlaying = json.optional<Lossy<SpotifyTrack>>("currently_playing");
    // Unlike SpotifyPage, the queue keeps its empty entries, so indexes still match the reply.
    queue.queue = json.required<QList<Lossy<SpotifyTrack>>>("queue");
    return queue;
}

} // namespace tw
