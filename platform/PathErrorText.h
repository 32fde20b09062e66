#pragma once
// How a file operation's failure reads: the path, then the system's text for its error.
#include <QString>

namespace tw {

// "<path>: <the system's text for error>" ("/home/a/x.json: No space left on device").
QString pathErrorText(const QString &path, int error);

} // namespace tw
