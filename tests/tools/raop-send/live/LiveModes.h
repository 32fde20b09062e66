#pragma once
// raop-send's modes over the live back end: --resolve finds a receiver's AirPlay service over
// mDNS, --live sends the desktop's sound as Tonewick does.

#include "ToolOptions.h"

#include <signal.h>

namespace tw::tools {

// Runs the mode and returns the exit status: 0 done, 1 failed.
int runLiveMode(int argc, char **argv, const LiveOptions &options, const sigset_t &stopSignals);

} // namespace tw::tools
