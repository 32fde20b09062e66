/*
 * Builds the errors of a receiver request and their user-facing sentences. The named factories put
 * their arguments into shared slots, text_ for a host or path and number_ for an HTTP status or
 * response code, and kind_ tells which meaning applies. The constructor turns these into the
 * sentence at once.
 */
#include "receiver/YXCError.h"

namespace tw {

YXCError::YXCError(Kind kind, QString text, QString message, qint64 number)
    : kind_(kind), text_(std::move(text)), message_(std::move(message)), number_(number)
{
    // Runs after the members are set, since errorDescription reads them. The text is stored
    // because what() returns a pointer into it.
    what_ = errorDescription().toStdString();
}

YXCError YXCError::invalidHost(const QString &host) { return {Kind::invalidHost, host, {}, 0}; }

YXCError YXCError::readOnlyBlocked(const QString &path)
{
    return {Kind::readOnlyBlocked, path, {}, 0};
}

YXCError YXCError::http(int status) { return {Kind::http, {}, {}, status}; }

YXCError YXCError::unreadable(const QString &path, const QString &message)
{
    return {Kind::unreadable, path, message, 0};
}

YXCError YXCError::responseCode(qint64 code, const QString &path)
{
    return {Kind::responseCode, path, {}, code};
}

// For example, code 3 for "main/setPower" reads "main/setPower failed (response code 3)."
QString YXCError::errorDescription() const
{
    switch (kind_) {
    case Kind::invalidHost:
        return QStringLiteral("\u201C") + text_ + QStringLiteral("\u201D is not a valid receiver address.");
    case Kind::readOnlyBlocked:
        return QStringLiteral("Read-only mode blocked ") + text_ + QLatin1Char('.');
    case Kind::http:
        return QStringLiteral("The receiver answered with HTTP ") + QString::number(number_)
            + QLatin1Char('.');
    case Kind::unreadable:
        return QStringLiteral("Couldn\u2019t read ") + text_ + QStringLiteral(": ") + message_;
    case Kind::responseCode:
        return text_ + QStringLiteral(" failed (response code ") + QString::number(number_)
            + QStringLiteral(").");
    }
    return {};
}

} // namespace tw
