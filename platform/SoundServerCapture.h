#pragma once
// SoundServerCapture: records everything the desktop plays, as 44.1 kHz stereo signed 16-bit
// frames, by routing the desktop's streams into Tonewick's private sink and recording that
// sink's monitor. It also reports when the routing no longer holds: the user made another
// sink the default, or the sound server went away (a restart) or ended the recording.

#include "platform/PulseConnection.h"

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

struct pa_stream;

namespace tw {

class SoundServerCapture {
public:
    // Called on the capture's thread with each block of interleaved stereo frames.
    using Writer = std::function<void(const qint16 *samples, std::size_t frames)>;
    // Called on the capture's thread when the routing no longer holds.
    using RoutingChanged = std::function<void()>;
    using Log = std::function<void(const QString &)>;

    struct Failure {
        QString step; // empty: there is no default sink
        int code = 0; // the sound server's error code
        QList<int> released; // the statuses of undoing what was made before the failure
        // Why the routing's record could not be written (its path and the reason); no stream
        // was moved then. Empty for any other failure.
        QString recordProblem;
    };
    struct Started {
        QString previousDefault;
        int streamsMoved = 0;
    };
    struct Released {
        QList<int> statuses; // of each request made; empty when nothing was running
        bool complete = true; // false: the routing may still be in place
    };

    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    SoundServerCapture(Writer writer, RoutingChanged routingChanged);
    // Stops what is still running.
    ~SoundServerCapture();
    SoundServerCapture(const SoundServerCapture &) = delete;
    SoundServerCapture &operator=(const SoundServerCapture &) = delete;

    // start and stop wait for the sound server's answers (seconds, when it does not answer):
    // the application calls them on SoundServerQueue's thread.

    // Connects, routes the desktop into the private sink and records its monitor. On a
    // failure everything made so far is undone. Shortly after another capture lost its
    // server, the connect waits a few seconds for the server to come back.
    std::variant<Started, Failure> start();
    // Ends the writer's and the report's calls at once; safe on any thread, and quick.
    void detach();
    // Stops recording and undoes the routing.
    Released stop();
    bool isRunning() const { return connection_ != nullptr; }

    // After a stop that could not undo the routing: tries again on SoundServerQueue, at
    // growing intervals (every 2 s while no server listens), until it is undone or the next
    // start removes it. Call it on the queue.
    void retryUndoLater(Log log) const;
    // At the process's end: lets what is queued run, then undoes a routing of this process
    // that is still in place (a capture still starting). Waits at most bound; true when done.
    static bool finishAtExit(std::chrono::milliseconds bound);

private:
    struct Callbacks;
    friend struct Callbacks;
    std::optional<Failure> record();
    void startPromptly();
    void listen();
    void lost();

    Writer writer_;
    RoutingChanged routingChanged_;
    std::unique_ptr<PulseConnection> connection_;
    pa_stream *stream_ = nullptr;
    quint64 routing_ = 0; // the serial of this capture's routing
    std::atomic<bool> listening_{false};
    QString lastDefault_; // on the capture's thread only, once listening
};

} // namespace tw
