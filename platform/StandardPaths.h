#pragma once
// The user's standard folders (the XDG base directories) and the program search path. Every
// folder the program asks the desktop for comes from here: a base directory variable that is
// unset, empty or not an absolute path is ignored and its default stands in, as the XDG Base
// Directory rules say (Qt 6.4 would take a relative one from the working directory).
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

enum class XdgHome {
    data,   // XDG_DATA_HOME, default ~/.local/share
    config, // XDG_CONFIG_HOME, default ~/.config
    state,  // XDG_STATE_HOME, default ~/.local/state
    cache,  // XDG_CACHE_HOME, default ~/.cache
};

// The base directory of that kind, absolute and without a trailing slash.
QString xdgHome(XdgHome kind);
inline QString xdgDataHome() { return xdgHome(XdgHome::data); }
inline QString xdgConfigHome() { return xdgHome(XdgHome::config); }
inline QString xdgStateHome() { return xdgHome(XdgHome::state); }
inline QString xdgCacheHome() { return xdgHome(XdgHome::cache); }

// XDG_RUNTIME_DIR when it is an absolute path; none otherwise (it has no default).
std::optional<QString> xdgRuntimeDir();

// The data folders to search, the user's own first: xdgDataHome(), then each absolute entry of
// XDG_DATA_DIRS (default /usr/local/share and /usr/share).
QStringList xdgDataDirs();

// Makes the folder and each missing folder above it, private to the user (mode 0700, as the
// XDG rules ask of a base directory that a program creates); folders already there stay as
// they are. The path and the system's reason on failure ("/a/b: Not a directory").
std::optional<QString> makeUserFolders(const QString &path);

// The user's applications folder, where desktop entries of ours go: xdgDataHome()/applications.
QString userApplicationsFolder();

// The absolute path of the desktop entry of that name in the first applications folder of
// xdgDataDirs() that holds one; none when no folder does (or the name is not a plain file name).
std::optional<QString> findApplicationEntry(const QString &entryName);

// The absolute path of a program found on PATH (or the path itself when it names an
// executable); empty when there is none.
QString findProgram(const QString &name);

} // namespace tw
