#pragma once
// The record that undoes a routing of the desktop's sound, kept in a file of ours as well as on
// the private sink: the sink dies with the sound server, while the server's own memory (of the
// default sink and of each application's sink) outlives it on disk. The file lives as long as
// that memory does, so that a restarted server gets back what the routing changed in it.
//
// One file per sound server, $XDG_STATE_HOME/tonewick/sound-routing-<server>.json (mode 0600,
// written without following a link), where <server> stands for PulseConnection::serverIdentity.

#include "platform/PrivateSinkRouting.h"

#include <QString>

#include <optional>

namespace tw {

// The folder of the files: $XDG_STATE_HOME/tonewick (a relative XDG_STATE_HOME is ignored).
QString soundRoutingFolder();
// The file for the server of that identity.
QString soundRoutingFilePath(const QString &serverIdentity);

// Writes the record made on that server; the system's error text on failure.
std::optional<QString> writeSoundRoutingFile(const QString &serverIdentity, const RoutingRecord &record);
// The record kept for that server; none when there is no file, when it is not a regular file
// of this user's, cannot be read, or names another server.
std::optional<RoutingRecord> readSoundRoutingFile(const QString &serverIdentity);
// Removes the file for that server; true when none is left.
bool removeSoundRoutingFile(const QString &serverIdentity);

} // namespace tw
