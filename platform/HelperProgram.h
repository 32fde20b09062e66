#pragma once
// Desktop tools that Tonewick starts and waits for (xdg-mime, update-desktop-database). Each runs
// in a session and process group of its own, with childEnvironment() and no input, and whatever
// it starts in turn (xdg-mime's grep and awk) belongs to that group. The group is ended as a
// whole, with SIGKILL: when the tool's time is up, when the tool has ended (nothing it left
// behind runs on), and when Tonewick quits. The tool itself also dies with the thread that
// started it, should Tonewick be killed.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace tw {

struct HelperRun {
    enum class Result {
        exited,     // the tool ended by itself: `exitCode` and `output` say how
        crashed,    // it ended on a signal
        timedOut,   // its time was up: it and its group were ended
        notStarted, // it could not be started, or Tonewick is quitting
    };
    Result result = Result::notStarted;
    int exitCode = -1;
    QByteArray output; // its standard output

    bool succeeded() const { return result == Result::exited && exitCode == 0; }
};

// Runs the program (a path) and waits up to `bound` for it to end. Blocks: call it off the main
// thread.
HelperRun runHelperProgram(const QString &program, const QStringList &arguments, std::chrono::milliseconds bound);

// Quitting: ends the group of every tool still running, at once; a tool asked for from now on is
// not started.
void endHelperPrograms();

} // namespace tw
