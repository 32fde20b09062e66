// The receiver client against a misbehaving receiver (tests/fakes/FaultyReceiver): for each
// endless reply, what the receiver got to send and how far this process's resident memory
// rose while one request read it; then a receiver that sends an endless header line for
// 10 s while the client asks every 0.5 s, as the app polls, and how long after the receiver
// is normal again the first request succeeds.
#include "receiver/YXCClient.h"
#include "tests/fakes/FaultyReceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <QCoroTask>
#include <QCoroTimer>

#include <cstdio>
#include <fstream>

namespace {

using tw::test::FaultyReceiver;

double residentMB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

QCoro::Task<bool> fetchOnce(QString host)
{
    tw::YXCClient client(host, true);
    try {
        co_await client.fetch<tw::DeviceInfo>(tw::YXCCommand::getDeviceInfo());
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> run()
{
    struct Endless {
        const char *name;
        FaultyReceiver::Mode mode;
    };
    std::printf("%-22s %14s %14s %14s %14s\n", "endless reply", "sent by it", "memory before", "peak", "after");
    for (const Endless &e : {Endless{"chunked", FaultyReceiver::Mode::EndlessChunked},
                             Endless{"no framing", FaultyReceiver::Mode::EndlessUnframed},
                             Endless{"header line", FaultyReceiver::Mode::HugeHeader}}) {
        FaultyReceiver receiver;
        receiver.setMode(e.mode);
        const double before = residentMB("VmRSS:");
        resetPeak();
        co_await fetchOnce(QString::fromLatin1(receiver.host()));
        std::printf("%-22s %11.1f MB %11.1f MB %11.1f MB %11.1f MB\n", e.name, receiver.bytesSent() / 1048576.0,
                    before, residentMB("VmHWM:"), residentMB("VmRSS:"));
    }

    FaultyReceiver receiver;
    const QString host = QString::fromLatin1(receiver.host());
    receiver.setMode(FaultyReceiver::Mode::HugeHeader);
    QElapsedTimer fault;
    fault.start();
    while (fault.elapsed() < 10000) {
        QElapsedTimer step;
        step.start();
        co_await fetchOnce(host);
        if (step.elapsed() < 500)
            co_await QCoro::sleepFor(std::chrono::milliseconds(500 - step.elapsed()));
    }
    receiver.setMode(FaultyReceiver::Mode::Normal);
    QElapsedTimer recovery;
    recovery.start();
    bool answered = false;
    while (!(answered = co_await fetchOnce(host)) && recovery.elapsed() < 60000)
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    std::printf("after 10 s of an endless header line (%.0f MB sent): ", receiver.bytesSent() / 1048576.0);
    if (answered)
        std::printf("first answer %lld ms after the receiver is normal\n", static_cast<long long>(recovery.elapsed()));
    else
        std::printf("no answer within 60 s of the receiver being normal\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoro::waitFor(run());
    return 0;
}
