#pragma once
// PulseConnection: one client connection to the sound server (PulseAudio, or PipeWire's pulse
// server), on a threaded main loop of its own. Its requests block the calling thread (never
// the loop's) for a bounded time and return 0 or the server's error code.

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;

namespace tw {

class PulseConnection {
public:
    struct Sink {
        uint32_t index = 0;
        QString name;
        uint32_t ownerModule = 0;
        QHash<QString, QString> properties; // those whose key starts with the prefix asked for
    };
    struct SinkInput {
        uint32_t index = 0;
        uint32_t sink = 0;
        QString memoryName; // its entry in the server's stream memory; empty without one
    };
    // One entry of the server's stream memory (module-stream-restore): the sink that an
    // application's new streams go to (empty: the default) and their volume and mute.
    struct MemoryEntry {
        QString name;
        QString device;
        bool mute = false;
        std::vector<int> channels; // the channel map's positions
        std::vector<uint32_t> volume; // one per channel; empty when no volume is kept
    };

    // How long one request (or the connect) may take.
    static constexpr std::chrono::milliseconds kRequestTimeout{3000};

    // The loop's thread is named threadName (at most 15 characters).
    explicit PulseConnection(const char *threadName);
    // Disconnects and stops the loop. Never call it on the loop's thread.
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // Connects to the server that PULSE_SERVER or the user's configuration names, without
    // starting one.
    int connect(const QString &clientName);

    // Which server this is, in words that stay the same across its restarts: this machine's id
    // and the server's address as the connection reached it (a socket path, or a host and port).
    // The server's memory of streams and of the default sink is kept per user and machine, and a
    // restarted server comes back at the same address, so the two together name "the same
    // server". Empty before a connect.
    QString serverIdentity() const;

    int defaultSink(QString *name);
    // Every sink, with its properties whose keys start with propertyPrefix.
    int sinks(const QString &propertyPrefix, std::vector<Sink> *out);
    int sinkInputs(std::vector<SinkInput> *out);
    int loadModule(const QString &name, const QString &arguments, uint32_t *index);
    int unloadModule(uint32_t index);
    int setDefaultSink(const QString &name);
    int moveSinkInput(uint32_t index, const QString &sinkName);
    int suspendSink(const QString &name, bool suspend);
    // The stream memory's entries; PA_ERR_NOEXTENSION when the server keeps none.
    int streamMemory(std::vector<MemoryEntry> *out);
    // Replaces these entries (others stay), without moving any stream now.
    int writeStreamMemory(const std::vector<MemoryEntry> &entries);

    // Called on the loop's thread when a connection that was up breaks (the server ended or
    // dropped this client). Set it with the loop's lock held, or before connect.
    void setOnBroken(std::function<void()> action) { onBroken_ = std::move(action); }

    // For the owners of streams on this connection. The loop's lock must be held while
    // touching the context from outside the loop's thread; waitUntil is called with it held.
    pa_threaded_mainloop *loop() const { return loop_; }
    pa_context *context() const { return context_; }
    // Waits (bounded) until done() holds or the connection breaks; true when done() holds.
    bool waitUntil(const std::function<bool()> &done);
    // The context's current error code, or a time-out's.
    int error() const;

    class Lock {
    public:
        explicit Lock(const PulseConnection &connection);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *loop_;
    };

private:
    static void stateChanged(pa_context *context, void *userdata);
    // Starts one request with the lock held and waits for its answer.
    template <typename Request, typename Start>
    int run(Request &request, Start start);

    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    bool running_ = false;
    bool timedOut_ = false;
    bool wasReady_ = false; // on the loop's thread
    std::function<void()> onBroken_;
};

} // namespace tw
