#pragma once
// KeychainError: a failure of the secret store or of the secure random generator behind the
// API token, with the store's status code and its own text.

#include "platform/UserFacingError.h"

#include <QString>


namespace tw {

class KeychainError : public UserFacingError {
public:
    KeychainError(int status, QString systemMessage);

    int status() const { return status_; }
    // "Keychain error <status>: <system message>", or "... : unknown" without a message.
    QString description() const { return errorDescription(); }

private:
    int status_;
};

} // namespace tw
