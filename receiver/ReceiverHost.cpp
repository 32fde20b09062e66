#include "receiver/ReceiverHost.h"

#include "platform/UnicodeText.h"

#include <QUrl>

namespace tw {

QString receiverHostName(const QString &setting)
{
    return QUrl(QStringLiteral("http://") + unicode::trimmedWhiteSpace(setting)).host();
}

} // namespace tw
