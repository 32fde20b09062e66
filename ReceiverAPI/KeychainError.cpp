/*
 * Composes the error text for the base class and keeps the status as a number.
 */
#include "ReceiverAPI/KeychainError.h"

namespace tw {

namespace {
QString describe(int status, const QString &systemMessage)
{
    // The message is filled in last, so a "%1" inside it stays.
    return QStringLiteral("Keychain error %1: %2")
        .arg(status)
        .arg(systemMessage.isEmpty() ? QStringLiteral("unknown") : systemMessage);
}
} // namespace

KeychainError::KeychainError(int status, QString systemMessage)
    : UserFacingError(describe(status, systemMessage)), status_(status)
{
}

} // namespace tw
