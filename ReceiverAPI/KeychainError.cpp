#include "ReceiverAPI/KeychainError.h"

namespace tw {

namespace {
QString describe(int status, const QString &systemMessage)
{
    return QStringLiteral("Keychain error %1: %2")
        .arg(status)
        .arg(systemMessage.isEmpty() ? QStringLiteral("unknown") : systemMessage);
}
} // namespace

KeychainError::KeychainError(int status, QString systemMessage)
    : std::runtime_error(describe(status, systemMessage).toStdString()), status_(status),
      systemMessage_(std::move(systemMessage))
{
}

QString KeychainError::description() const
{
    return describe(status_, systemMessage_);
}

} // namespace tw
