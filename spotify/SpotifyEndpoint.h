#pragma once
// SpotifyEndpoint: every Spotify Web API call the application makes, as a plain value that
// turns, with an access token, into a complete HTTP request (method, URL, bearer header,
// time-out and, for five calls, a JSON body).

#include "spotify/SpotifyPlayRequest.h"
#include "spotify/SpotifySearch.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tw {

inline constexpr auto kSpotifyWebAPIOrigin = "https://api.spotify.com";
inline constexpr auto kSpotifyWebAPIBasePath = "/v1";
inline constexpr std::chrono::seconds kSpotifyRequestTimeout{15};
inline constexpr qint64 kSpotifyPageLimit = 50;
inline constexpr qint64 kSpotifySearchLimit = 10;

// One finished Web API request.
struct SpotifyRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order they are set
    std::optional<QByteArray> body;
    std::chrono::milliseconds timeout{kSpotifyRequestTimeout};

    // The request for QNetworkAccessManager: URL, headers and transfer time-out (the method
    // and the body go with the send call).
    QNetworkRequest networkRequest() const;
};

struct SpotifyEndpoint {
    enum class Case {
        seek, search, myPlaylists, playlistItems, albumTracks, likedSongs, createPlaylist,
        addToPlaylist, removeFromPlaylist, play, transfer, playlist, libraryContains,
        saveToLibrary, removeFromLibrary, me, devices, currentlyPlaying, playbackState, queue,
    };

    static SpotifyEndpoint seek(QString deviceID, qint64 positionMS);
    static SpotifyEndpoint search(QString query, QList<SpotifySearchType> types, qint64 offset);
    static SpotifyEndpoint myPlaylists(qint64 offset);
    static SpotifyEndpoint playlistItems(QString playlistID, qint64 offset);
    static SpotifyEndpoint albumTracks(QString albumID, qint64 offset);
    static SpotifyEndpoint likedSongs(qint64 offset);
    static SpotifyEndpoint createPlaylist(QString name);
    static SpotifyEndpoint addToPlaylist(QString playlistID, QList<QString> uris);
    static SpotifyEndpoint removeFromPlaylist(QString playlistID, QList<QString> uris);
    static SpotifyEndpoint play(std::optional<QString> deviceID, SpotifyPlayRequest request);
    static SpotifyEndpoint transfer(QString deviceID, bool play);
    static SpotifyEndpoint playlist(QString playlistID);
    static SpotifyEndpoint libraryContains(QList<QString> uris);
    static SpotifyEndpoint saveToLibrary(QList<QString> uris);
    static SpotifyEndpoint removeFromLibrary(QList<QString> uris);
    static SpotifyEndpoint me();
    static SpotifyEndpoint devices();
    static SpotifyEndpoint currentlyPlaying();
    static SpotifyEndpoint playbackState();
    static SpotifyEndpoint queue();

    // The values a case carries; the others keep their defaults.
    Case kind = Case::me;
    std::optional<QString> deviceID; // seek, transfer; play when given
    qint64 positionMS = 0;           // seek
    QString query;                   // search
    QList<SpotifySearchType> types;  // search
    qint64 offset = 0;               // search and the paged calls
    QString id;                      // playlist or album id
    QString name;                    // createPlaylist
    QList<QString> uris;             // playlist edits and library calls
    bool startPlaying = false;       // transfer's "play"
    std::optional<SpotifyPlayRequest> playRequest; // play

    QByteArray method() const;
    // The path below "/v1", ids escaped ("/playlists/<id>/items").
    QString path() const;
    // Ordered name and value pairs, unescaped.
    QList<QPair<QString, QString>> queryItems() const;
    QJsonObject body() const;
    bool hasBody() const;
    // The seven player calls, which the error mapping treats alike.
    bool isPlayerEndpoint() const;
    // An id that cannot stand as its own path segment: empty, "." or ".." would drop or climb
    // the segment once the URL is normalised. Spotify's ids are base-62, so no real one is.
    bool hasUnusableID() const;
    // The most items a page of this call holds: the page size it asks for; none for a call
    // that is not paged.
    std::optional<qint64> pageLimit() const;

    // The request against the Web API at origin (scheme, host and port; "/v1" and the path
    // are appended).
    SpotifyRequest request(const QString &accessToken,
                           const QUrl &origin = QUrl(QString::fromLatin1(kSpotifyWebAPIOrigin))) const;

    friend bool operator==(const SpotifyEndpoint &, const SpotifyEndpoint &) = default;
};

} // namespace tw
