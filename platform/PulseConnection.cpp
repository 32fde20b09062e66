/*
 * Turns the sound server's asynchronous client interface into blocking calls. Each request builds
 * a small Request on the caller's stack and hands run() a function that starts the operation.
 * run() takes the loop's lock, starts it and sleeps in waitUntil() until the callback on the
 * loop's thread fills in the result and signals. The wait ends early when the connection breaks,
 * and otherwise after kRequestTimeout. connect() must have succeeded before a request can do
 * anything, and none of these calls may be made on the loop's thread, which has to stay free to
 * deliver the answer.
 */
#include "platform/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/ext-stream-restore.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <QFile>

#include <sys/time.h>

#include <algorithm>
#include <utility>

namespace tw {

namespace {

// One request under way: its callbacks run on the loop's thread and wake the waiting caller.
struct Request {
    // Set by run() before the operation starts, because finish() needs it to wake the caller.
    pa_threaded_mainloop *loop = nullptr;
    // Guarded by the loop's lock: the callback writes it while the loop's thread holds the lock,
    // and the waiter reads it after getting the lock back.
    bool done = false;
    int error = 0;

    // Records the outcome and wakes the caller. The code is read here, inside the callback, while
    // the context's error still belongs to this request.
    void finish(pa_context *context, bool ok)
    {
        error = ok ? 0 : pa_context_errno(context);
        // A failure for which the context holds no code must not come out as 0, which callers read
        // as success.
        if (!ok && error == 0)
            error = PA_ERR_UNKNOWN;
        done = true;
        pa_threaded_mainloop_signal(loop, 0);
    }
};

// Shared by the requests that answer only yes or no. They pass the address of a plain Request,
// which is the type the cast back relies on.
void onSuccess(pa_context *context, int success, void *userdata)
{
    static_cast<Request *>(userdata)->finish(context, success != 0);
}

// The stream memory's own name for a stream, which it keeps among the stream's properties.
constexpr char kMemoryNameProperty[] = "module-stream-restore.id";

// This machine's id (systemd's, or D-Bus's where systemd's is missing); empty when neither is there.
QString machineId()
{
    // A file that is missing, unreadable or blank falls through to the next path.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            // The id's text ends in a newline, which must not end up inside the identity string.
            const QByteArray id = file.read(64).trimmed();
            if (!id.isEmpty())
                return QString::fromLatin1(id);
        }
    }
    return {};
}

} // namespace

// Runs on the loop's thread at every state change. The exchange clears wasReady_ as it reads it,
// so one established connection reports its break once, and an attempt that fails before it was
// ready reports none. The signal is sent for every state, since connect() and pending requests
// test the state again on each wake-up.
void PulseConnection::stateChanged(pa_context *context, void *userdata)
{
    auto *self = static_cast<PulseConnection *>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY)
        self->wasReady_ = true;
    else if (!PA_CONTEXT_IS_GOOD(state) && std::exchange(self->wasReady_, false) && self->onBroken_)
        self->onBroken_();
    pa_threaded_mainloop_signal(self->loop_, 0);
}

// Holds the loop's lock for a scope. The library forbids taking it on the loop's thread, and the
// connection must outlive the guard, which keeps the loop's pointer.
PulseConnection::Lock::Lock(const PulseConnection &connection) : loop_(connection.loop_)
{
    pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(loop_);
}

PulseConnection::PulseConnection(const char *threadName)
{
    loop_ = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(loop_, threadName);
    // When the thread does not start, running_ stays false: connect() then refuses and the
    // destructor skips the stop.
    running_ = pa_threaded_mainloop_start(loop_) == 0;
}

// The order matters: disconnect under the lock, stop the thread, drop the context, and free the
// loop last because the context uses its API.
PulseConnection::~PulseConnection()
{
    if (context_) {
        {
            // The inner scope releases the lock before the stop below. Stopping waits for the
            // loop's thread to end, which would deadlock if this thread still held the lock.
            Lock lock(*this);
            // Disconnecting is itself a state change. With the callback still set, a deliberate
            // close would reach stateChanged() and be reported as a broken connection.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
        }
    }
    if (running_)
        pa_threaded_mainloop_stop(loop_);
    if (context_)
        pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
}

int PulseConnection::connect(const QString &clientName)
{
    if (!running_)
        return PA_ERR_INTERNAL;
    Lock lock(*this);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName.toUtf8().constData());
    if (!context_)
        return PA_ERR_INTERNAL;
    // Set before connecting, so that no state change is missed; its signal is what wakes the wait
    // below.
    pa_context_set_state_callback(context_, &PulseConnection::stateChanged, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return error();
    const bool ready = waitUntil([this] {
        const pa_context_state_t state = pa_context_get_state(context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    // The wait also counts a failed state as done, so that a refusal returns at once rather than
    // after the time-out. Its true result therefore does not yet mean connected.
    if (ready && pa_context_get_state(context_) == PA_CONTEXT_READY)
        return 0;
    return error();
}

QString PulseConnection::serverIdentity() const
{
    if (!context_)
        return {};
    Lock lock(*this);
    const char *server = pa_context_get_server(context_);
    if (!server || pa_context_get_state(context_) != PA_CONTEXT_READY)
        return {};
    // With the id "abc" and the server "host" this gives "abc host". Without a machine id the text
    // starts with the space, and the address alone tells servers apart.
    return machineId() + QLatin1Char(' ') + QString::fromUtf8(server);
}

// Meant for use after a failure: it never returns 0, even when the context holds no error code.
int PulseConnection::error() const
{
    if (timedOut_)
        return PA_ERR_TIMEOUT;
    const int code = context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL;
    return code != 0 ? code : PA_ERR_UNKNOWN;
}

// Call it with the loop's lock held. The wait gives the lock up while sleeping, which lets
// callbacks run, and holds it again whenever done() is evaluated, so done() may read what
// callbacks write.
bool PulseConnection::waitUntil(const std::function<bool()> &done)
{
    struct Timer {
        pa_threaded_mainloop *loop;
        bool fired = false;
    } timer{loop_};
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop_);
    timeval when;
    pa_gettimeofday(&when);
    // The limit is an absolute point in time: 3000 ms times 1000 gives 3,000,000 microseconds from
    // now.
    pa_timeval_add(&when, static_cast<pa_usec_t>(kRequestTimeout.count()) * PA_USEC_PER_MSEC);
    pa_time_event *event = api->time_new(
        api, &when,
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata) {
            auto *t = static_cast<Timer *>(userdata);
            t->fired = true;
            pa_threaded_mainloop_signal(t->loop, 0);
        },
        &timer);
    const auto broken = [this] { return context_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); };
    // A signal says only that something happened, perhaps for another waiter on this loop, so all
    // three conditions are tested again after each wake-up.
    while (!done() && !timer.fired && !broken())
        pa_threaded_mainloop_wait(loop_);
    // The event points at the timer on this stack frame, so it has to be gone before the function
    // returns. The lock is still held, so it cannot fire in between.
    api->time_free(event);
    // Asked once more, so that an answer arriving together with the timer still counts as success.
    const bool ok = done();
    // Stays false when the connection broke, so that error() then gives the context's own code.
    timedOut_ = !ok && timer.fired;
    return ok;
}

// The template lets each caller pass its own struct derived from Request, with room for results.
// start() runs with the lock held and returns the operation, or null when the request could not be
// sent.
template <typename Request, typename Start>
int PulseConnection::run(Request &request, Start start)
{
    request.loop = loop_;
    Lock lock(*this);
    if (!context_)
        return PA_ERR_BADSTATE;
    if (pa_context_get_state(context_) != PA_CONTEXT_READY)
        return error();
    pa_operation *operation = start(context_);
    if (!operation)
        return error();
    const bool done = waitUntil([&request] { return request.done; });
    // The request lives on the caller's stack, so a late callback would write into a frame that is
    // gone. Cancelling does not take the request back from the server: after a time-out, a change
    // asked for may still have happened.
    if (!done)
        pa_operation_cancel(operation); // its callback will not run any more
    pa_operation_unref(operation);
    return done ? request.error : error();
}

// Success with an empty name means the server has no default sink. After a time-out the caller's
// string is left as it was.
int PulseConnection::defaultSink(QString *name)
{
    struct Info : Request {
        QString *name;
    } request;
    request.name = name;
    return run(request, [&request](pa_context *context) {
        return pa_context_get_server_info(
            context,
            [](pa_context *c, const pa_server_info *info, void *userdata) {
                auto *r = static_cast<Info *>(userdata);
                *r->name = info && info->default_sink_name ? QString::fromUtf8(info->default_sink_name) : QString();
                r->finish(c, info != nullptr);
            },
            &request);
    });
}

int PulseConnection::sinks(const QString &propertyPrefix, std::vector<Sink> *out)
{
    struct List : Request {
        std::vector<Sink> *out;
        QString prefix;
    } request;
    request.out = out;
    request.prefix = propertyPrefix;
    // Cleared before asking, so old entries never mix with new ones. A failure midway can leave a
    // partial list, so use it only when 0 is returned.
    out->clear();
    return run(request, [&request](pa_context *context) {
        return pa_context_get_sink_info_list(
            context,
            [](pa_context *c, const pa_sink_info *info, int eol, void *userdata) {
                auto *r = static_cast<List *>(userdata);
                // The callback runs once per sink with eol 0, then a last time without an info:
                // positive at the end of the list, negative on an error.
                if (eol != 0) {
                    r->finish(c, eol > 0);
                    return;
                }
                Sink sink{info->index, QString::fromUtf8(info->name), info->owner_module, {}};
                void *state = nullptr;
                while (const char *key = pa_proplist_iterate(info->proplist, &state)) {
                    const QString name = QString::fromUtf8(key);
                    // An empty prefix would match every key, so it is tested apart and yields no
                    // properties at all.
                    if (!r->prefix.isEmpty() && name.startsWith(r->prefix))
                        sink.properties.insert(name, QString::fromUtf8(pa_proplist_gets(info->proplist, key)));
                }
                r->out->push_back(std::move(sink));
            },
            &request);
    });
}

int PulseConnection::sinkInputs(std::vector<SinkInput> *out)
{
    struct List : Request {
        std::vector<SinkInput> *out;
    } request;
    request.out = out;
    out->clear();
    return run(request, [&request](pa_context *context) {
        return pa_context_get_sink_input_info_list(
            context,
            [](pa_context *c, const pa_sink_input_info *info, int eol, void *userdata) {
                auto *r = static_cast<List *>(userdata);
                if (eol != 0) {
                    r->finish(c, eol > 0);
                    return;
                }
                // Null when the stream does not carry this property, which becomes an empty
                // memoryName.
                const char *memoryName = pa_proplist_gets(info->proplist, kMemoryNameProperty);
                r->out->push_back({info->index, info->sink, memoryName ? QString::fromUtf8(memoryName) : QString()});
            },
            &request);
    });
}

int PulseConnection::loadModule(const QString &name, const QString &arguments, uint32_t *index)
{
    struct Load : Request {
        uint32_t *index;
    } request;
    request.index = index;
    // Named variables rather than temporaries inside the lambda, so that the bytes outlive the
    // start of the request.
    const QByteArray module = name.toUtf8();
    const QByteArray args = arguments.toUtf8();
    return run(request, [&](pa_context *context) {
        return pa_context_load_module(
            context, module.constData(), args.constData(),
            [](pa_context *c, uint32_t idx, void *userdata) {
                auto *r = static_cast<Load *>(userdata);
                *r->index = idx;
                // The invalid index is how the server reports failure. It has been stored in the
                // caller's variable by then, so check the returned code before using the index.
                r->finish(c, idx != PA_INVALID_INDEX);
            },
            &request);
    });
}

int PulseConnection::unloadModule(uint32_t index)
{
    Request request;
    return run(request, [&](pa_context *context) {
        return pa_context_unload_module(context, index, &onSuccess, &request);
    });
}

int PulseConnection::setDefaultSink(const QString &name)
{
    Request request;
    const QByteArray sink = name.toUtf8();
    return run(request, [&](pa_context *context) {
        return pa_context_set_default_sink(context, sink.constData(), &onSuccess, &request);
    });
}

int PulseConnection::moveSinkInput(uint32_t index, const QString &sinkName)
{
    Request request;
    const QByteArray sink = sinkName.toUtf8();
    return run(request, [&](pa_context *context) {
        return pa_context_move_sink_input_by_name(context, index, sink.constData(), &onSuccess, &request);
    });
}

int PulseConnection::suspendSink(const QString &name, bool suspend)
{
    Request request;
    const QByteArray sink = name.toUtf8();
    return run(request, [&](pa_context *context) {
        return pa_context_suspend_sink_by_name(context, sink.constData(), suspend ? 1 : 0, &onSuccess, &request);
    });
}

int PulseConnection::streamMemory(std::vector<MemoryEntry> *out)
{
    struct Read : Request {
        std::vector<MemoryEntry> *out;
    } request;
    request.out = out;
    out->clear();
    return run(request, [&request](pa_context *context) {
        return pa_ext_stream_restore_read(
            context,
            [](pa_context *c, const pa_ext_stream_restore_info *info, int eol, void *userdata) {
                auto *r = static_cast<Read *>(userdata);
                if (eol != 0) {
                    r->finish(c, eol > 0);
                    return;
                }
                MemoryEntry entry{QString::fromUtf8(info->name), QString::fromUtf8(info->device), info->mute != 0, {}, {}};
                // The server's arrays have a fixed size and only the first "channels" elements
                // count: a stereo entry yields two positions. A count of 0 leaves the vector
                // empty, here and for the volume.
                entry.channels.assign(info->channel_map.map, info->channel_map.map + info->channel_map.channels);
                entry.volume.assign(info->volume.values, info->volume.values + info->volume.channels);
                r->out->push_back(std::move(entry));
            },
            &request);
    });
}

int PulseConnection::writeStreamMemory(const std::vector<MemoryEntry> &entries)
{
    std::vector<QByteArray> texts; // the names and devices, alive until the write is sent
    texts.reserve(2 * entries.size());
    std::vector<pa_ext_stream_restore_info> infos;
    for (const MemoryEntry &entry : entries) {
        // The arrays in the info hold PA_CHANNELS_MAX elements, so a longer entry would be copied
        // past their end. One such entry rejects the whole batch before anything is sent.
        if (entry.channels.size() > PA_CHANNELS_MAX || entry.volume.size() > PA_CHANNELS_MAX)
            return PA_ERR_INVALID;
        pa_ext_stream_restore_info info{};
        texts.push_back(entry.name.toUtf8());
        info.name = texts.back().constData();
        info.channel_map.channels = static_cast<uint8_t>(entry.channels.size());
        for (std::size_t i = 0; i < entry.channels.size(); ++i)
            info.channel_map.map[i] = static_cast<pa_channel_position_t>(entry.channels[i]);
        info.volume.channels = static_cast<uint8_t>(entry.volume.size());
        std::copy(entry.volume.begin(), entry.volume.end(), info.volume.values);
        // Without a device the pointer stays null from the initialisation above, which is how an
        // entry says that it names no sink.
        if (!entry.device.isEmpty()) {
            texts.push_back(entry.device.toUtf8());
            info.device = texts.back().constData();
        }
        info.mute = entry.mute ? 1 : 0;
        infos.push_back(info);
    }
    Request request;
    return run(request, [&](pa_context *context) {
        return pa_ext_stream_restore_write(context, PA_UPDATE_REPLACE, infos.data(), static_cast<unsigned>(infos.size()),
                                           0, &onSuccess, &request);
    });
}

} // namespace tw
