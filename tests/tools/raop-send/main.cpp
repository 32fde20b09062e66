// raop-send: a test and benchmark tool that plays a WAV file on an AirPlay receiver through
// the app's own AirPlay sender. It skips the volume safety: for test receivers only. Its live
// modes are the program raop-send-live beside it, which it becomes for them: sending a file
// then loads neither the sound server's nor mDNS's libraries.

#include "BufferSource.h"
#include "ToolOptions.h"
#include "ToolOutput.h"
#include "WavFile.h"
#include "macaudio/RAOPSender.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <unistd.h>

using namespace tw;
using namespace tw::tools;

namespace {

constexpr double kConnectTimeout = 5.0;

// Replaces this process with raop-send-live, given the same arguments; returns only on failure.
int becomeLiveProgram(char **argv)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string live = (self.parent_path() / "raop-send-live").string();
    ::execv(live.c_str(), argv);
    logLine(QStringLiteral("raop-send: cannot start %1: %2").arg(QString::fromStdString(live),
                                                                 QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Signals are taken by waiting for them, so no worker thread is ever interrupted.
    const sigset_t stopSignals = blockToolSignals();

    const ToolCommand command = parseArguments(argc, argv);
    if (const auto status = statusWithoutMode(command))
        return *status;
    if (std::holds_alternative<LiveOptions>(command))
        return becomeLiveProgram(argv);
    const FileOptions &options = std::get<FileOptions>(command);

    QString wavError;
    auto wav = tools::readWavFile(options.file, &wavError);
    if (!wav) {
        logLine(QStringLiteral("raop-send: ") + wavError);
        return 2;
    }
    auto source = std::make_shared<tools::BufferSource>(wav->samples, wav->storage, &wakeMainThread);

    auto sender = std::make_shared<RAOPSender>(RAOPEndpoint{options.host, options.port, {}}, &logLine);
    SessionEnd end;
    end.watch(*sender);
    const auto hasEnded = [&end] { return end.hasEnded(); };
    try {
        sender->connect(kConnectTimeout);
    } catch (const RAOPError &error) {
        logLine(error.errorDescription());
        return 1;
    }

    sender->start(nullptr);
    bool interrupted = waitFor(options.leadIn, stopSignals, hasEnded);
    if (!interrupted && !hasEnded()) {
        sender->replaceSource(source);
        interrupted = waitFor(INFINITY, stopSignals, [&] { return hasEnded() || source->finished(); });
        sender->replaceSource(nullptr);
    }
    if (!interrupted && !hasEnded())
        interrupted = waitFor(options.tail, stopSignals, hasEnded);
    sender->setOnEnded(nullptr);
    sender->stop();
    std::printf("%s\n", QJsonDocument(statsJSON(sender->currentStats())).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    if (const auto ended = end.error(); ended && !interrupted) {
        logLine(ended->errorDescription());
        return 1;
    }
    return 0;
}
