/*
 * Hashes a byte array with one call to OpenSSL's SHA256, which writes directly into the returned
 * array's buffer.
 */
#include "platform/Sha256.h"

#include <openssl/sha.h>

namespace tw {

QByteArray sha256(const QByteArray &data)
{
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char *>(data.constData()), static_cast<size_t>(data.size()),
           reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}

} // namespace tw
