// Tonewick's entry point.
#include <QApplication>
#include <QMainWindow>

#include <cstdio>

namespace {
bool haveDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return true; // the caller chose a platform (offscreen, xcb, wayland) explicitly
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

int main(int argc, char **argv)
{
    if (!haveDisplay()) {
        std::fputs("Tonewick needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonewick"));
    QApplication::setOrganizationName(QStringLiteral("plomet"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tonewick"));
    window.resize(1152, 768);
    window.show();
    return app.exec();
}
