#pragma once
// Shared pieces of the Spotify tests: the stored replies under tests/data/spotify, decoding a
// JSON text as a record, and readable GoogleTest output for Qt texts and Spotify records.

#include "spotify/SpotifyCatalogue.h"
#include "spotify/SpotifyDevice.h"
#include "spotify/SpotifyError.h"
#include "spotify/SpotifyJson.h"
#include "spotify/SpotifyPlaylist.h"
#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace tw {

template <class T>
void printAsJson(const T &value, std::ostream *os)
{
    *os << QJsonDocument(value.toJson()).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const SpotifyImage &v, std::ostream *os) { printAsJson(v, os); }
inline void PrintTo(const SpotifyArtist &v, std::ostream *os) { printAsJson(v, os); }
inline void PrintTo(const SpotifyAlbum &v, std::ostream *os) { printAsJson(v, os); }
inline void PrintTo(const SpotifyTrack &v, std::ostream *os) { printAsJson(v, os); }
inline void PrintTo(const SpotifyPlaylist &v, std::ostream *os) { printAsJson(v, os); }
inline void PrintTo(const SpotifyDevice &v, std::ostream *os) { printAsJson(v, os); }
inline void PrintTo(const SpotifyError &e, std::ostream *os) { *os << e.what(); }

namespace test {

// A stored reply from tests/data/spotify.
inline QByteArray spotifyData(const char *name)
{
    QFile file(QStringLiteral(TONEWICK_SOURCE_DIR "/tests/data/spotify/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing test data " << name;
    return file.readAll();
}

// T from a JSON text, or none when it does not decode; the error, if any, in *error.
template <class T>
std::optional<T> decoded(const QByteArray &json, QString *error = nullptr)
{
    try {
        return decodeSpotifyJson<T>(json);
    } catch (const SpotifyDecodingError &failure) {
        if (error)
            *error = failure.message();
        return std::nullopt;
    }
}

inline SpotifyArtist artist(const char *id, const char *name)
{
    return {QString::fromUtf8(id), QString::fromUtf8(name),
            QStringLiteral("spotify:artist:") + QString::fromUtf8(id), std::nullopt};
}

inline SpotifyTrack track(const char *id, const char *name)
{
    SpotifyTrack t;
    t.trackID = QString::fromUtf8(id);
    t.name = QString::fromUtf8(name);
    t.uri = QStringLiteral("spotify:track:") + QString::fromUtf8(id);
    return t;
}

// The track ids of a list, for short comparisons.
template <class List>
QStringList identities(const List &items)
{
    QStringList out;
    for (const auto &item : items)
        out.append(item.identity());
    return out;
}

} // namespace test
} // namespace tw
