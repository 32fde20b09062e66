#pragma once
// SpotifyPlayRequest: what to play, a context (playlist or album) or a list of tracks, each
// from an optional position; and the play command's JSON body.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tw {

struct SpotifyPlayRequest {
    enum class Kind { context, tracks };

    static SpotifyPlayRequest context(QString uri, std::optional<qint64> position = std::nullopt)
    {
        return {Kind::context, std::move(uri), {}, position};
    }
    static SpotifyPlayRequest tracks(QList<QString> uris,
                                     std::optional<qint64> position = std::nullopt)
    {
        return {Kind::tracks, {}, std::move(uris), position};
    }

    Kind kind = Kind::context;
    QString uri;          // context
    QList<QString> uris;  // tracks, in playing order
    std::optional<qint64> position;

    // {"context_uri": uri} or {"uris": [...]}, with "offset": {"position": n} when a position
    // is given, sent unchanged (never limited to the list).
    QJsonObject body() const;

    friend bool operator==(const SpotifyPlayRequest &, const SpotifyPlayRequest &) = default;
};

} // namespace tw
