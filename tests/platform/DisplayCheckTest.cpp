// Where Qt will try Wayland first, the display check asks the compositor's socket: a socket
// that takes connections lets the run go on, one where nothing listens is named in the one
// line, together with the X display Qt would fall back to.
#include "platform/DisplayCheck.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tw {
namespace {

// An X display number from 99 on where nothing listens: no socket and no server's lock file.
QString unusedXDisplay()
{
    for (int number = 99; number < 600; ++number) {
        const QString n = QString::number(number);
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + n) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":") + n;
    }
    return {};
}

TEST(DisplayCheck, AWaylandDisplayIsAskedBeforeItIsLeftToQt)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QLocalServer compositor;
    ASSERT_TRUE(compositor.listen(runtime.filePath(QStringLiteral("wayland-live"))));
    const QString x = unusedXDisplay();
    ASSERT_FALSE(x.isEmpty());
    const QString dead = QStringLiteral("Tonewick cannot open the Wayland display \u201Cwayland-dead\u201D that "
                                        "WAYLAND_DISPLAY names");

    const struct {
        const char *name;
        QMap<QString, QString> environment; // besides XDG_RUNTIME_DIR
        DisplayChoice choice;
        std::optional<QString> problem;
    } cases[] = {
        {"a compositor listens", {{"WAYLAND_DISPLAY", "wayland-live"}}, {}, std::nullopt},
        {"a compositor at a path", {{"WAYLAND_DISPLAY", runtime.filePath(QStringLiteral("wayland-live"))}}, {},
         std::nullopt},
        {"a compositor, and X unreachable", {{"WAYLAND_DISPLAY", "wayland-live"}, {"DISPLAY", x}}, {}, std::nullopt},
        {"a socket handed over", {{"WAYLAND_DISPLAY", "wayland-dead"}, {"WAYLAND_SOCKET", "3"}}, {}, std::nullopt},
        {"nothing listens, no X", {{"WAYLAND_DISPLAY", "wayland-dead"}}, {}, dead + ", and DISPLAY is not set."},
        {"nothing listens, X unreachable", {{"WAYLAND_DISPLAY", "wayland-dead"}, {"DISPLAY", x}}, {},
         dead + QStringLiteral(", nor the X display \u201C%1\u201D that DISPLAY names.").arg(x)},
        {"nothing listens, -display unreachable", {{"WAYLAND_DISPLAY", "wayland-dead"}}, {{}, x},
         dead + QStringLiteral(", nor the X display \u201C%1\u201D that -display names.").arg(x)},
        {"a Wayland session without a name", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", x}}, {},
         QStringLiteral("Tonewick cannot open the Wayland display \u201Cwayland-0\u201D of this Wayland session, nor "
                        "the X display \u201C%1\u201D that DISPLAY names.")
             .arg(x)},
        {"offscreen chosen", {{"WAYLAND_DISPLAY", "wayland-dead"}, {"QT_QPA_PLATFORM", "offscreen"}}, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (auto it = c.environment.begin(); it != c.environment.end(); ++it)
            environment.insert(it.key(), it.value());
        EXPECT_EQ(displayProblem(c.choice, environment), c.problem);
    }
}

} // namespace
} // namespace tw
