#include "platform/DisplayCheck.h"

#include <QStringList>

#include <xcb/xcb.h>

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
    // In a Wayland session Qt may choose Wayland, whatever the X display does.
    if (wayland || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland"))
        return std::nullopt;
    return xProblem(choice, environment);
}

} // namespace tw
