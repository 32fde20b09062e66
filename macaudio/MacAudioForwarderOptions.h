#pragma once
// What the Mac-audio forwarder is built with beside its back end and log: its clock, its sleep
// and the system activity it holds while a session is active. Empty members take the system's.

#include "macaudio/LogAction.h"
#include "platform/Sleep.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tw {

// Begins the activity held while a session is active (logind's delay inhibitor in the
// application); dropping the returned object ends it.
using ActivityStarter = std::function<std::shared_ptr<QObject>(const LogAction &log)>;

struct MacAudioForwarderOptions {
    SteadyClock clock;             // monotonic
    SleepFunction sleep;           // cancellable
    ActivityStarter beginActivity;
};

} // namespace tw
