/*
 * Folds fields into a running seed through chained << calls; the order of the fields affects the
 * result, so equal records must feed theirs in the same order.
 */
#pragma once
// Hashing of Spotify records: every field in turn, an absent optional apart from any value.

#include <QHashFunctions>
#include <QList>

#include <cstddef>
#include <optional>
#include <type_traits>

namespace tw {

class SpotifyHash {
public:
    explicit SpotifyHash(size_t seed) : seed_(seed) {}

    template <class T>
    SpotifyHash &operator<<(const T &value)
    {
        // Numbers and flags are widened to qint64 first, so equal values hash alike whatever their
        // integer type.
        if constexpr (std::is_arithmetic_v<T>)
            mix(::qHash(static_cast<qint64>(value), size_t(0)));
        else
            mix(qHash(value, size_t(0)));
        return *this;
    }
    template <class T>
    SpotifyHash &operator<<(const std::optional<T> &value)
    {
        *this << value.has_value();
        if (value)
            *this << *value;
        return *this;
    }
    // The size goes in first, so neighbouring lists {a}, {b, c} and {a, b}, {c} feed different
    // sequences.
    template <class T>
    SpotifyHash &operator<<(const QList<T> &values)
    {
        *this << values.size();
        for (const T &value : values)
            *this << value;
        return *this;
    }

    size_t value() const { return seed_; }

private:
    void mix(size_t hash) { seed_ ^= hash + 0x9e3779b9u + (seed_ << 6) + (seed_ >> 2); }

    size_t seed_;
};

} // namespace tw
