#pragma once
// The fixture receiver's replies, compiled into the program as resources under
// ":/fixtures/<name>.json". A missing or broken fixture is a packaging error: the program stops.

#include "receiver/YXCDecoder.h"

#include <QByteArray>
#include <QString>

namespace tw {

inline constexpr auto kFixtureResourcePrefix = ":/fixtures/";

// The bytes of a fixture; stops the program with "Missing fixture <name>.json" when absent.
QByteArray fixtureData(const QString &name);

// Stops the program with "Fixture <name>.json does not decode: <description>".
[[noreturn]] void fixtureDoesNotDecode(const QString &name, const QString &description);

// A fixture decoded as T (a reply model).
template <typename T>
T loadFixture(const QString &name)
{
    const QByteArray data = fixtureData(name);
    try {
        return YXCDecoder::decode<T>(data);
    } catch (const YXCDecodingError &error) {
        fixtureDoesNotDecode(name, error.message());
    }
}

} // namespace tw
