/*
 * Builds the play command's JSON body; kind alone picks the key, and the other kind's field is
 * ignored.
 */
#include "spotify/SpotifyPlayRequest.h"

#include "spotify/SpotifyJsonWriter.h"

namespace tw {

using spotifyjson::put;

QJsonObject SpotifyPlayRequest::body() const
{
    QJsonObject object;
    if (kind == Kind::context)
        put(object, "context_uri", uri);
    else
        put(object, "uris", uris);
    // Tests presence, not value, so position 0 is sent too.
    if (position) {
        QJsonObject offset;
        put(offset, "position", *position);
        object.insert(QStringLiteral("offset"), offset);
    }
    return object;
}

} // namespace tw
