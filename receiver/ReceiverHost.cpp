#include "receiver/ReceiverHost.h"

#include "platform/HostLookup.h"
#include "platform/UnicodeText.h"

#include <QFuture>
#include <QUrl>
#include <QtConcurrentRun>

#include <QCoroFuture>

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

std::optional<ReceiverEndpoint> receiverEndpoint(const QString &setting)
{
    const QUrl url = settingURL(setting);
    if (url.host().isEmpty())
        return std::nullopt;
    const std::optional<QString> address = lookUpIPv4(url.host());
    if (!address)
        return std::nullopt;
    return ReceiverEndpoint{*address, url.port(80)};
}

QCoro::Task<bool> leadToSameAddress(QString first, QString second)
{
    if (unicode::trimmedWhiteSpace(first) == unicode::trimmedWhiteSpace(second))
        co_return true;
    QFuture<bool> same = QtConcurrent::run([first, second] {
        const std::optional<ReceiverEndpoint> one = receiverEndpoint(first);
        return one && one == receiverEndpoint(second);
    });
    co_return co_await same;
}

} // namespace tw
