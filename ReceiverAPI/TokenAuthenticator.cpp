#include "ReceiverAPI/TokenAuthenticator.h"

#include "ReceiverAPI/APIToken.h"
#include "ReceiverAPI/HTTPRequest.h"
#include "platform/UnicodeText.h"

namespace tw {

bool TokenAuthenticator::isAuthorizedHeader(const std::optional<QString> &authorization) const
{
    const std::optional<QString> expected = token();
    if (!expected || expected->isEmpty() || !authorization)
        return false;

    // Scheme and credentials: split at the first space after the scheme, runs of spaces
    // before the scheme dropped.
    const QString &value = *authorization;
    qsizetype start = 0;
    while (start < value.size() && value[start] == u' ')
        ++start;
    const qsizetype space = value.indexOf(u' ', start);
    if (space < 0 || space + 1 >= value.size())
        return false;
    const QString scheme = value.mid(start, space - start);
    if (scheme.toLower() != QLatin1String("bearer"))
        return false;
    // White space is trimmed from the credentials, line ends are not: a token followed by a
    // stray line feed is not the token.
    return APIToken::constantTimeEquals(unicode::trimmedWhiteSpace(value.mid(space + 1)), *expected);
}

bool TokenAuthenticator::isAuthorized(const HTTPRequest &request) const
{
    const auto header = request.headers.constFind(QStringLiteral("authorization"));
    if (header == request.headers.cend())
        return isAuthorizedHeader(std::nullopt);
    return isAuthorizedHeader(*header);
}

void TokenAuthenticator::setToken(QString token)
{
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

std::optional<QString> TokenAuthenticator::token() const
{
    std::lock_guard lock(mutex_);
    return token_;
}

} // namespace tw
