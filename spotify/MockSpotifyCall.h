#pragma once
// One entry of the fixture Spotify service's call log: the searches, play, transfer and seek
// requests, playlist edits and library changes made through it.

#include "spotify/SpotifyPlayRequest.h"
#include "spotify/SpotifySearch.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

struct MockSpotifyCall {
    enum class Kind { seek, search, play, transfer, add, remove, create, setSaved };

    static MockSpotifyCall seek(QString deviceID, qint64 positionMS);
    static MockSpotifyCall search(QString query, QList<SpotifySearchType> types, qint64 offset);
    static MockSpotifyCall play(SpotifyPlayRequest request, std::optional<QString> deviceID);
    static MockSpotifyCall transfer(QString deviceID, bool play);
    static MockSpotifyCall add(QString playlistID, QList<QString> uris);
    static MockSpotifyCall remove(QString playlistID, QList<QString> uris);
    static MockSpotifyCall create(QString name);
    static MockSpotifyCall setSaved(QString uri, bool saved);

    // The values a case carries; the others keep their defaults.
    Kind kind = Kind::seek;
    std::optional<QString> deviceID; // seek, transfer; play when given
    qint64 positionMS = 0;           // seek
    QString query;                   // search, as the caller gave it
    QList<SpotifySearchType> types;  // search
    qint64 offset = 0;               // search
    std::optional<SpotifyPlayRequest> request; // play
    bool flag = false;               // transfer's play, setSaved's saved
    QString playlistID;              // add, remove
    QList<QString> uris;             // add, remove
    QString name;                    // create
    QString uri;                     // setSaved

    friend bool operator==(const MockSpotifyCall &, const MockSpotifyCall &) = default;
};

} // namespace tw
