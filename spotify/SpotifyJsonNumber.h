#pragma once
// Reading a JSON number with a fraction (a token's lifetime, a stored expiry) through the
// Spotify JSON kit.
#include "spotify/SpotifyJson.h"

namespace tw {

template <>
struct SpotifyJsonCodec<double> {
    static double decode(const SpotifyJsonNode &node)
    {
        if (!node.value().isDouble())
            node.fail(QStringLiteral("is not a number"));
        return node.value().toDouble();
    }
};

} // namespace tw
