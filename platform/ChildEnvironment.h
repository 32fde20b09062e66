#pragma once
// What the programs we start (xdg-mime, xdg-open, gio, a sound settings program) get as their
// environment: ours, with the XDG base directories as this program resolved them
// (StandardPaths.h), so that a relative or empty one that we ignore does not send them to
// another folder, such as the working directory.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tw {

QProcessEnvironment childEnvironment();

// Starts the program with that environment and does not wait for it; false when it could
// not be started.
bool startDetachedProgram(const QString &program, const QStringList &arguments);

} // namespace tw
