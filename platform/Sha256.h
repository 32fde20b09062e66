#pragma once
// SHA-256 (FIPS 180-4) of a byte string.

#include <QByteArray>

namespace tw {

// The 32-byte digest of data.
QByteArray sha256(const QByteArray &data);

} // namespace tw
