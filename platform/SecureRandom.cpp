/*
 * Fills byte arrays from OpenSSL's generator, throws on any status but 1, and lets a thread drop
 * its OpenSSL state.
 */
#include "platform/SecureRandom.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

namespace tw {

QByteArray secureRandomBytes(int count)
{
    // Left uninitialized because RAND_bytes overwrites it; a failure throws before it is returned.
    QByteArray bytes(count, Qt::Uninitialized);
    const int status = RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count);
    if (status != 1) {
        char text[256] = {};
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        throw SecureRandomError(status, text);
    }
    return bytes;
}

void releaseThreadCryptoState()
{
    OPENSSL_thread_stop();
}

} // namespace tw
