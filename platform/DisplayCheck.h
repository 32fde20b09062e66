#pragma once
// Whether the graphical display that Qt is about to open can be opened, asked before the
// application object exists: Qt's platform plug-in aborts the process with a page of advice
// when it cannot connect, where the user needs one line that names the display.
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace tw {

// Qt's -platform and -display options as the command line gave them (empty when not given).
struct DisplayChoice {
    QString platform;
    QString display;
};

// None when the run can go on: the X display answers, a Wayland compositor takes connections
// where Qt will look for one first (WAYLAND_DISPLAY set, or a Wayland session), or the
// platform chosen (offscreen, wayland, a list with a fall-back) is left to Qt. Otherwise the
// one line to print.
std::optional<QString> displayProblem(const DisplayChoice &choice, const QProcessEnvironment &environment);

} // namespace tw
