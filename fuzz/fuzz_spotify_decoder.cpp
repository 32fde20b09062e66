// Fuzzes the Spotify reply decoders: any bytes either decode or throw SpotifyDecodingError
// with a message, for every reply and record; whatever decodes as an encodable record encodes
// back to an equal value; and the error mapping reads any body.
// fuzz-links: tw_spotify
#include "spotify/SpotifyCatalogue.h"
#include "spotify/SpotifyDevice.h"
#include "spotify/SpotifyEndpoint.h"
#include "spotify/SpotifyError.h"
#include "spotify/SpotifyListEntry.h"
#include "spotify/SpotifyPlayback.h"
#include "spotify/SpotifyPlaylist.h"
#include "spotify/SpotifySearch.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tw;

namespace {

template <class T>
void decode(const QByteArray &data)
{
    try {
        decodeSpotifyJson<T>(data);
    } catch (const SpotifyDecodingError &error) {
        if (error.message().isEmpty())
            std::abort();
    }
}

template <class T>
void decodeAndRoundTrip(const QByteArray &data)
{
    try {
        const T value = decodeSpotifyJson<T>(data);
        const QByteArray encoded = QJsonDocument(value.toJson()).toJson(QJsonDocument::Compact);
        if (!(decodeSpotifyJson<T>(encoded) == value)) {
            std::fprintf(stderr, "round trip changed the value: %s\n", encoded.constData());
            std::abort();
        }
    } catch (const SpotifyDecodingError &error) {
        if (error.message().isEmpty())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
    decodeAndRoundTrip<SpotifyTrack>(data);
    decodeAndRoundTrip<SpotifyAlbum>(data);
    decodeAndRoundTrip<SpotifyPlaylist>(data);
    decodeAndRoundTrip<SpotifyUser>(data);
    decodeAndRoundTrip<SpotifyDevice>(data);
    decode<SpotifyDeviceList>(data);
    decode<SpotifyPlaybackState>(data);
    decode<SpotifyQueue>(data);
    decode<SpotifyPage<SpotifyListEntry>>(data);
    decode<SpotifyPage<SpotifyPlaylist>>(data);
    decode<SpotifySearchResponse>(data);
    decode<QList<bool>>(data);
    const SpotifyError error = SpotifyError::fromResponse(403, data, SpotifyEndpoint::playlistItems("p", 0));
    if (error.errorDescription().isEmpty())
        std::abort();
    return 0;
}
