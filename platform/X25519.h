#pragma once
// A fresh X25519 key pair whose private half is thrown away at once: for peers that only want
// to see a public key.

#include <QByteArray>

namespace tw {

// The 32-byte raw public key of a new key pair; empty when the crypto library fails.
QByteArray freshX25519PublicKey();

} // namespace tw
