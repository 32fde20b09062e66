/*
 * Creates the token, fetches it from a store and compares two tokens. loadOrCreate calls generate
 * when the store has nothing usable.
 */
#include "ReceiverAPI/APIToken.h"

#include "ReceiverAPI/APITokenStore.h"
#include "ReceiverAPI/KeychainError.h"
#include "platform/SecureRandom.h"

#include <algorithm>

namespace tw::APIToken {

QString generate()
{
    QByteArray bytes;
    try {
        bytes = secureRandomBytes(kRandomBytes);
    } catch (const SecureRandomError &e) {
        // Translated so that callers meet one error type for generator and store failures.
        throw KeychainError(e.status(), QString::fromUtf8(e.what()));
    }
    // 32 bytes encode to 44 characters, the last a "=" that is dropped, which leaves 43.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString loadOrCreate(APITokenStore &store)
{
    if (const auto stored = store.load(); stored && !stored->trimmed().isEmpty())
        return *stored;
    const QString token = generate();
    // Saved before it is returned: if saving throws, no unsaved token is handed out.
    store.save(token);
    return token;
}

bool constantTimeEquals(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const auto lx = static_cast<std::size_t>(x.size());
    const auto ly = static_cast<std::size_t>(y.size());
    std::size_t diff = lx ^ ly;
    const std::size_t n = std::max(lx, ly);
    for (std::size_t i = 0; i < n; ++i) {
        // Past its end the shorter text counts as zero bytes; the length difference already in
        // diff still makes the result false.
        const auto bx = i < lx ? static_cast<unsigned char>(x[i]) : 0u;
        const auto by = i < ly ? static_cast<unsigned char>(y[i]) : 0u;
        diff |= static_cast<std::size_t>(bx ^ by);
    }
    return diff == 0;
}

} // namespace tw::APIToken
