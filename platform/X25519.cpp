/*
 * Generates a key pair with OpenSSL and copies out its public half.
 */
#include "platform/X25519.h"

#include <openssl/evp.h>

#include <memory>

namespace tw {

QByteArray freshX25519PublicKey()
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    if (!key)
        return {};
    // Frees the key on both returns below.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> owned(key, &EVP_PKEY_free);
    QByteArray raw(32, Qt::Uninitialized);
    size_t length = size_t(raw.size());
    // length goes in as the buffer's size and comes back as bytes written.
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &length) != 1
        || length != 32)
        return {};
    return raw;
}

} // namespace tw
