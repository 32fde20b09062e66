/*
 * Joins a path and an errno value's message into one text.
 */
#include "platform/PathErrorText.h"

#include <system_error>

namespace tw {

QString pathErrorText(const QString &path, int error)
{
    return path + QStringLiteral(": ") + QString::fromStdString(std::generic_category().message(error));
}

} // namespace tw
