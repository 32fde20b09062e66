#pragma once
// The desktop's handler of a URL scheme (x-scheme-handler/<scheme>), and a handler for the
// running program when there is none: a desktop entry in the user's applications folder
// ($XDG_DATA_HOME/applications) that xdg-mime makes the scheme's default. An installed handler
// is never replaced; the entry this registration wrote is brought up to date.
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace tw {

// How long one desktop tool (xdg-mime, update-desktop-database) may take.
inline constexpr std::chrono::seconds kDesktopToolTimeout{5};

struct UrlSchemeHandler {
    QString scheme;    // "tonewick"
    QString entryName; // the file name of the entry to write ("com.plomet.Tonewick.UrlHandler.desktop")
    QString name;      // the entry's Name
    QString program;   // absolute path of the program the link is handed to
};

// The text of the handler's desktop entry: the program, quoted, with the link as its one
// argument; not shown in menus. None when the program's path cannot stand in an Exec line.
std::optional<QString> urlSchemeHandlerEntry(const UrlSchemeHandler &handler);

// What the desktop names as the scheme's handler, when that entry exists in one of the
// applications folders; none otherwise (also when xdg-mime is missing or does not answer).
QCoro::Task<std::optional<QString>> registeredUrlSchemeHandler(QString scheme);

// Writes the handler's entry and makes it the scheme's default, unless another entry already
// handles the scheme. Gives the path of the entry it wrote; none when it wrote nothing. Never
// fails towards the caller: what went wrong is logged.
QCoro::Task<std::optional<QString>> ensureUrlSchemeHandler(UrlSchemeHandler handler);

} // namespace tw
