#include "platform/DisplayCheck.h"

#include <QStringList>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace tw {
namespace {

constexpr auto kXcbPlatform = "xcb";

// Whether Qt has only X to turn to: every back end of the list ("xcb", "xcb:option") is xcb.
bool onlyX(const QString &platform)
{
    const QStringList names = platform.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        if (name.section(QLatin1Char(':'), 0, 0) != QLatin1String(kXcbPlatform))
            return false;
    }
    return !names.isEmpty();
}

// Connects to the X display as Qt's xcb plug-in will (its -display option before DISPLAY).
std::optional<QString> xProblem(const DisplayChoice &choice, const QProcessEnvironment &environment)
{
    const bool fromOption = !choice.display.isEmpty();
    const QString name = fromOption ? choice.display : environment.value(QStringLiteral("DISPLAY"));
    if (name.isEmpty())
        return QStringLiteral("Tonewick needs an X display for the xcb platform, but DISPLAY is not set.");
    xcb_connection_t *connection = xcb_connect(name.toLocal8Bit().constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (!failed)
        return std::nullopt;
    return QStringLiteral("Tonewick cannot open the X display \u201C%1\u201D that %2 names.")
        .arg(name, fromOption ? QStringLiteral("-display") : QStringLiteral("DISPLAY"));
}

// The Wayland display Qt's wayland plug-in connects to: WAYLAND_DISPLAY (a socket path, or
// a name in XDG_RUNTIME_DIR), "wayland-0" without it.
struct WaylandDisplay {
    QString name;
    QString socketPath; // empty: no XDG_RUNTIME_DIR to find a name in
};

WaylandDisplay waylandDisplay(const QProcessEnvironment &environment)
{
    WaylandDisplay display;
    display.name = environment.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    if (display.name.startsWith(QLatin1Char('/')))
        display.socketPath = display.name;
    else if (const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR")); !runtime.isEmpty())
        display.socketPath = runtime + QLatin1Char('/') + display.name;
    return display;
}

// Whether a compositor takes connections on the display's socket.
bool waylandAnswers(const WaylandDisplay &display)
{
    const QByteArray path = display.socketPath.toLocal8Bit();
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// Qt tries Wayland first and falls back to X: the one line when neither can be opened.
std::optional<QString> waylandThenXProblem(const DisplayChoice &choice, const QProcessEnvironment &environment)
{
    // A socket handed over by the compositor (WAYLAND_SOCKET) is Qt's to use.
    if (environment.contains(QStringLiteral("WAYLAND_SOCKET")))
        return std::nullopt;
    const WaylandDisplay wayland = waylandDisplay(environment);
    if (waylandAnswers(wayland))
        return std::nullopt;
    const QString waylandPart =
        environment.contains(QStringLiteral("WAYLAND_DISPLAY"))
            ? QStringLiteral("Tonewick cannot open the Wayland display \u201C%1\u201D that WAYLAND_DISPLAY names")
                  .arg(wayland.name)
            : QStringLiteral("Tonewick cannot open the Wayland display \u201C%1\u201D of this Wayland session")
                  .arg(wayland.name);
    const bool fromOption = !choice.display.isEmpty();
    const QString xName = fromOption ? choice.display : environment.value(QStringLiteral("DISPLAY"));
    if (xName.isEmpty())
        return waylandPart + QStringLiteral(", and DISPLAY is not set.");
    if (!xProblem(choice, environment))
        return std::nullopt;
    return waylandPart
        + QStringLiteral(", nor the X display \u201C%1\u201D that %2 names.")
              .arg(xName, fromOption ? QStringLiteral("-display") : QStringLiteral("DISPLAY"));
}

} // namespace

std::optional<QString> displayProblem(const DisplayChoice &choice, const QProcessEnvironment &environment)
{
    // Qt's -platform option comes before QT_QPA_PLATFORM; another back end than X (offscreen,
    // wayland, vnc) or a list that falls back is Qt's to try.
    const QString platform =
        choice.platform.isEmpty() ? environment.value(QStringLiteral("QT_QPA_PLATFORM")) : choice.platform;
    if (!platform.isEmpty())
        return onlyX(platform) ? xProblem(choice, environment) : std::nullopt;
    const bool x = !environment.value(QStringLiteral("DISPLAY")).isEmpty() || !choice.display.isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (!x && !wayland)
        return QStringLiteral("Tonewick needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set.");
    // In a Wayland session Qt tries Wayland first, then X.
    if (wayland || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland"))
        return waylandThenXProblem(choice, environment);
    return xProblem(choice, environment);
}

} // namespace tw
