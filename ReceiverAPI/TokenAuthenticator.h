#pragma once
// TokenAuthenticator: the bearer token in force, shared by the server and its routers; checks
// a request's "authorization" header in constant time.

#include <QString>

#include <mutex>
#include <optional>

namespace tw {

struct HTTPRequest;

class TokenAuthenticator {
public:
    // True when the request carries "Authorization: Bearer <token in force>".
    bool isAuthorized(const HTTPRequest &request) const;
    // The same check on the header's value (absent: no header).
    bool isAuthorizedHeader(const std::optional<QString> &authorization) const;

    // Puts a token in force (the server only).
    void setToken(QString token);
    std::optional<QString> token() const;

private:
    mutable std::mutex mutex_;
    std::optional<QString> token_;
};

} // namespace tw
