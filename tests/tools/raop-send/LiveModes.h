#pragma once
// raop-send's modes over the live back end: --resolve finds a receiver's AirPlay service over
// mDNS, --live sends the desktop's sound as Tonewick does.

#include <QString>

#include <optional>
#include <signal.h>

namespace tw::tools {

struct LiveOptions {
    enum class Mode { none, resolve, live };
    Mode mode = Mode::none;
    QString host;
    std::optional<QString> name;
    double seconds = 10;
};

// Runs the mode and returns the exit status: 0 done, 1 failed.
int runLiveMode(int argc, char **argv, const LiveOptions &options, const sigset_t &stopSignals);

} // namespace tw::tools
