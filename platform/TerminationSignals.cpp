/*
 * Hands signals from the handler to the event loop: the handler sends the signal's number as one
 * byte into a socket pair, and a notifier on the other end reads it back, where ordinary code may
 * run. The pair is file-wide because a handler gets no object pointer, and a write end of 0 or
 * more also marks the handlers as taken.
 */
#include "platform/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace tw {
namespace {
Q_LOGGING_CATEGORY(lcSignals, "com.plomet.Tonewick.signals", QtWarningMsg)

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The write end is used by the handler, the read end by the notifier.
int pipeEnds[2] = {-1, -1};

void restoreDefaults()
{
    for (int number : kSignals)
        std::signal(number, SIG_DFL);
}

extern "C" void onTerminationSignal(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (pipeEnds[0] >= 0) {
        qCWarning(lcSignals, "Termination signals are already taken by another handler.");
        return;
    }
    // Non-blocking at both ends: a full buffer cannot hang the handler, and readPipe's loop stops
    // once the pair is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        qCWarning(lcSignals, "No socket pair for termination signals (errno %d): they end the process at once.",
                  errno);
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    // Installed last, when the pair the handler writes to is ready.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // Before the ends close, so that no handler writes to a closed descriptor.
    restoreDefaults();
    delete notifier_;
    notifier_ = nullptr;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(pipeEnds[1], &byte, 1) == 1) {
        // From here on a further signal ends the process the ordinary way, should the orderly
        // quit hang.
        restoreDefaults();
        qCInfo(lcSignals, "Signal %d received: quitting.", int(byte));
        Q_EMIT received(int(byte));
    }
}

} // namespace tw
