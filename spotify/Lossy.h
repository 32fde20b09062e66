#pragma once
// Lossy: one list element, or one optional part of a reply, that may fail to read without
// failing what holds it. Reading never fails; a bad value leaves it empty.

#include "spotify/SpotifyJson.h"

#include <optional>

namespace tw {

template <class T>
struct Lossy {
    std::optional<T> value;
};

template <class T>
struct SpotifyJsonCodec<Lossy<T>> {
    static Lossy<T> decode(const SpotifyJsonNode &node)
    {
        try {
            return {node.as<T>()};
        } catch (const SpotifyDecodingError &) {
            return {};
        }
    }
};

// The values of the elements that read, in order.
template <class T>
QList<T> lossyValues(const QList<Lossy<T>> &elements)
{
    QList<T> values;
    for (const Lossy<T> &element : elements)
        if (element.value)
            values.append(*element.value);
    return values;
}

} // namespace tw
