#include "platform/HelperProgram.h"

#include "platform/ChildEnvironment.h"

#include <QProcess>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <set>

#include <sys/prctl.h>
#include <unistd.h>

namespace tw {
namespace {

// How long a killed tool may take to be gone (milliseconds).
constexpr int kReapBound = 2000;

// The process groups of the tools running now; none starts once Tonewick quits.
struct RunningGroups {
    std::mutex mutex;
    std::set<pid_t> groups;
    bool quitting = false;
};

RunningGroups &running()
{
    static RunningGroups instance;
    return instance;
}

void endGroup(pid_t group)
{
    ::kill(-group, SIGKILL);
}

// Takes the group in; false (and the group ended) when Tonewick is quitting.
bool enter(pid_t group)
{
    RunningGroups &all = running();
    const std::lock_guard lock(all.mutex);
    if (all.quitting) {
        endGroup(group);
        return false;
    }
    all.groups.insert(group);
    return true;
}

// Ends whatever is left of the group and lets it go.
void leave(pid_t group)
{
    RunningGroups &all = running();
    const std::lock_guard lock(all.mutex);
    endGroup(group);
    all.groups.erase(group);
}

} // namespace

HelperRun runHelperProgram(const QString &program, const QStringList &arguments, std::chrono::milliseconds bound)
{
    HelperRun run;
    {
        RunningGroups &all = running();
        const std::lock_guard lock(all.mutex);
        if (all.quitting)
            return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const auto left = [deadline] {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return int(std::max<std::chrono::milliseconds::rep>(rest.count(), 0));
    };
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessEnvironment(childEnvironment());
    // The tool leads a group of its own (so the group can be ended without ending Tonewick),
    // and dies with the thread that waits for it (at once, if that thread or Tonewick is gone
    // already).
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setsid();
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
    process.start(program, arguments);
    if (!process.waitForStarted(left()))
        return run;
    const auto group = pid_t(process.processId());
    if (!enter(group)) {
        // It started as Tonewick began to quit, and was ended with its group: as a tool that the
        // quit found running.
        process.waitForFinished(kReapBound);
        run.result = HelperRun::Result::crashed;
        return run;
    }
    if (process.waitForFinished(left())) {
        run.result = process.exitStatus() == QProcess::NormalExit ? HelperRun::Result::exited
                                                                  : HelperRun::Result::crashed;
        run.exitCode = process.exitCode();
        run.output = process.readAllStandardOutput();
    } else {
        run.result = HelperRun::Result::timedOut;
        endGroup(group);
        process.waitForFinished(kReapBound);
    }
    leave(group);
    return run;
}

void endHelperPrograms()
{
    RunningGroups &all = running();
    const std::lock_guard lock(all.mutex);
    all.quitting = true;
    for (const pid_t group : all.groups)
        endGroup(group);
}

} // namespace tw
