// raop-send-live: raop-send's live modes (--resolve, --live), which raop-send hands over to with
// the same command line; see raop-send --help.

#include "LiveModes.h"
#include "ToolOptions.h"
#include "ToolOutput.h"

using namespace tw::tools;

int main(int argc, char **argv)
{
    const sigset_t stopSignals = blockToolSignals();
    const ToolCommand command = parseArguments(argc, argv);
    if (const auto status = statusWithoutMode(command))
        return *status;
    if (std::holds_alternative<FileOptions>(command)) {
        logLine(QStringLiteral("raop-send-live: only --resolve and --live; raop-send sends files"));
        return 2;
    }
    return runLiveMode(argc, argv, std::get<LiveOptions>(command), stopSignals);
}
