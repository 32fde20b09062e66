#pragma once
// raop-send's command line, read the same way by raop-send and by raop-send-live (the program
// of its live modes).

#include <QString>

#include <optional>
#include <variant>

namespace tw::tools {

struct FileOptions {
    double leadIn = 1.0;
    double tail = 2.0;
    QString host;
    quint16 port = 0;
    QString file;
};

struct LiveOptions {
    enum class Mode { resolve, live };
    Mode mode = Mode::live;
    QString host;
    std::optional<QString> name;
    double seconds = 10;
};

// What main does: print the usage and exit 0 (--help), exit 2 after the usage error that was
// already printed, or run one of the modes.
struct ShowHelp {};
struct UsageError {};
using ToolCommand = std::variant<ShowHelp, UsageError, FileOptions, LiveOptions>;

ToolCommand parseArguments(int argc, char **argv);

// The exit status when the command names no mode: 0 after printing the usage for --help, 2
// after a usage error; none for a mode to run.
std::optional<int> statusWithoutMode(const ToolCommand &command);

} // namespace tw::tools
