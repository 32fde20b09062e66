#pragma once
// SoundServerCapture: records everything the desktop plays, as 44.1 kHz stereo signed 16-bit
// frames, by routing the desktop's streams into Tonewick's private sink and recording that
// sink's monitor. It also reports when the user makes another sink the default.

#include "platform/PulseConnection.h"

#include <QList>
#include <QString>

#include <atomic>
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
    // Called on the capture's thread when another sink becomes the default.
    using DefaultSinkChanged = std::function<void()>;

    struct Failure {
        QString step; // empty: there is no default sink
        int code = 0; // the sound server's error code
        QList<int> released; // the statuses of undoing what was made before the failure
    };
    struct Started {
        QString previousDefault;
        int streamsMoved = 0;
    };

    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    SoundServerCapture(Writer writer, DefaultSinkChanged defaultSinkChanged);
    // Stops what is still running.
    ~SoundServerCapture();
    SoundServerCapture(const SoundServerCapture &) = delete;
    SoundServerCapture &operator=(const SoundServerCapture &) = delete;

    // Connects, routes the desktop into the private sink and records its monitor. On a
    // failure everything made so far is undone.
    std::variant<Started, Failure> start();
    // Stops recording and undoes the routing. Returns the status of each request made, empty
    // when nothing was running.
    QList<int> stop();
    bool isRunning() const { return connection_ != nullptr; }

private:
    struct Callbacks;
    friend struct Callbacks;
    std::optional<Failure> record();
    void listenForDefaultSink();

    Writer writer_;
    DefaultSinkChanged defaultSinkChanged_;
    std::unique_ptr<PulseConnection> connection_;
    pa_stream *stream_ = nullptr;
    std::atomic<bool> listening_{false};
    QString lastDefault_; // on the capture's thread only, once listening
};

} // namespace tw
