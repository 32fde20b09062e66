#pragma once
// APITokenStore: a place that keeps the local API's bearer token.

#include <QString>

#include <optional>

namespace tw {

class APITokenStore {
public:
    virtual ~APITokenStore() = default;
    // The stored token, absent when none is stored. Throws KeychainError on store failures.
    virtual std::optional<QString> load() = 0;
    // Stores the token, replacing any stored one. Throws KeychainError on store failures.
    virtual void save(const QString &token) = 0;
};

} // namespace tw
