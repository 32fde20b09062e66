#include "receiver/ReceiverHost.h"

#include "platform/HostLookup.h"
#include "platform/UnicodeText.h"

#include <QUrl>

namespace tw {
namespace {

QUrl settingURL(const QString &setting)
{
    return QUrl(QStringLiteral("http://") + unicode::trimmedWhiteSpace(setting));
}

} // namespace

QString receiverHostName(const QString &setting)
{
    return settingURL(setting).host();
}

QCoro::Task<std::optional<ReceiverEndpoint>> receiverEndpoint(QString setting)
{
    const QUrl url = settingURL(setting);
    if (url.host().isEmpty())
        co_return std::nullopt;
    const std::optional<QString> address = co_await lookUpIPv4Later(url.host());
    if (!address)
        co_return std::nullopt;
    co_return ReceiverEndpoint{*address, url.port(80)};
}

QCoro::Task<bool> leadToSameAddress(QString first, QString second)
{
    if (unicode::trimmedWhiteSpace(first) == unicode::trimmedWhiteSpace(second))
        co_return true;
    const std::optional<ReceiverEndpoint> one = co_await receiverEndpoint(first);
    // Without this, two settings that both fail to resolve would compare equal as two empty
    // values.
    if (!one)
        co_return false;
    co_return one == co_await receiverEndpoint(second);
}

} // namespace tw
