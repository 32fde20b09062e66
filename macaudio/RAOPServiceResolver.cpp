#include "macaudio/RAOPServiceResolver.h"

namespace tw {

RAOPServiceResolver::ResolveError::ResolveError(Kind kind, QString text)
    : kind_(kind), text_(std::move(text)), utf8_(errorDescription().toStdString())
{
}

RAOPServiceResolver::ResolveError RAOPServiceResolver::ResolveError::hostUnresolvable(const QString &host)
{
    return {Kind::hostUnresolvable, host};
}

RAOPServiceResolver::ResolveError RAOPServiceResolver::ResolveError::notFound(const QString &address)
{
    return {Kind::notFound, address};
}

QString RAOPServiceResolver::ResolveError::errorDescription() const
{
    switch (kind_) {
    case Kind::hostUnresolvable:
        return QStringLiteral("Could not resolve the receiver's address (") + text_ + QStringLiteral(").");
    case Kind::notFound:
        return QStringLiteral("No AirPlay service was found at the receiver's address (") + text_
            + QStringLiteral("). Check that AirPlay is enabled on the receiver.");
    }
    return {};
}

} // namespace tw
