#pragma once
// APIToken: making, loading and comparing the local API's bearer token (43 URL-safe Base64
// characters from 32 secure random bytes).

#include <QString>

namespace tw {

class APITokenStore;

namespace APIToken {

inline constexpr int kRandomBytes = 32;
inline constexpr int kLength = 43;

// A new token; throws KeychainError when the secure random generator fails.
QString generate();

// The stored token; when none is stored (or the stored text is empty or only white space),
// a new one is generated, saved and returned. Store errors pass to the caller.
QString loadOrCreate(APITokenStore &store);

// Compares the UTF-8 bytes of both texts in time that depends only on their lengths.
bool constantTimeEquals(const QString &a, const QString &b);

} // namespace APIToken
} // namespace tw
