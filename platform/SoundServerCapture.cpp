/*
 * Captures the desktop's sound by making a private sink, recording its monitor and routing the
 * desktop to that sink, and puts everything back on stop. start() goes through these steps in
 * order and unwinds with stop() if a later one fails. While it runs, PulseAudio's callbacks pass
 * audio to the writer and report through routingChanged_ when the default sink moves elsewhere or
 * the server is lost. An undo that stays incomplete can be retried from SoundServerQueue; a
 * generation counter shared by the whole process retires outdated retries.
 */
#include "platform/SoundServerCapture.h"

#include "platform/PrivateSinkRouting.h"
#include "platform/SoundServerQueue.h"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tw {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kClientName[] = "Tonewick";
constexpr char kStreamName[] = "Tonewick AirPlay capture";
constexpr char kThreadName[] = "tw.capture.dev";
constexpr char kRetryThreadName[] = "tw.capture.fix";
// The monitor hands over its audio in blocks of about this length.
constexpr int kFragmentMilliseconds = 20;

// A server that went away is usually restarting: the next connects within this while after
// the loss keep trying for up to kReconnectPatience.
constexpr auto kRestartWindow = std::chrono::seconds(10);
constexpr auto kReconnectPatience = std::chrono::seconds(5);
constexpr auto kReconnectInterval = std::chrono::milliseconds(250);
std::atomic<Clock::rep> lastLoss{0}; // Clock ticks; 0: none

// The loss time is not cleared after a successful connect; it simply ages out of the ten-second
// window.
bool lostRecently()
{
    const Clock::rep lost = lastLoss.load();
    return lost != 0 && Clock::now() - Clock::time_point(Clock::duration(lost)) < kRestartWindow;
}

// Returns a connection even on failure; *status tells which it is. Without a recent loss there is
// one try. After one, the calling thread is held for up to about 5 s, some twenty tries at 250 ms
// apart if each is refused at once.
std::unique_ptr<PulseConnection> connectToServer(int *status)
{
    const auto giveUp = Clock::now() + kReconnectPatience;
    // Decided once, so that the restart window closing during the loop does not cut the patience
    // short.
    const bool patient = lostRecently();
    for (;;) {
        auto connection = std::make_unique<PulseConnection>(kThreadName);
        *status = connection->connect(QLatin1String(kClientName));
        if (*status == 0 || !patient || Clock::now() >= giveUp)
            return connection;
        connection.reset();
        std::this_thread::sleep_for(kReconnectInterval);
    }
}

// Undo retries: touched only on SoundServerQueue's thread.
struct UndoRetry {
    std::atomic<quint64> generation{0}; // a newer schedule or a start ends the older one
    int attempt = 0;
    SoundServerCapture::Log log;
};
UndoRetry undoRetry;

constexpr auto kFirstRetry = std::chrono::seconds(1);
constexpr auto kLongestRetry = std::chrono::seconds(30);
// While no server listens (it is restarting, or gone), a try costs a refused connect: the
// routing is undone soon after the server is back, however long it was away.
constexpr auto kRetryWhileAway = std::chrono::seconds(2);

void scheduleUndoRetry(quint64 generation, quint64 routing, bool serverAway = false);

void retryUndo(quint64 generation, quint64 routing)
{
    // A superseded task still runs, but stops here before it touches the server.
    if (generation != undoRetry.generation)
        return;
    PulseConnection connection(kRetryThreadName);
    const int status = connection.connect(QLatin1String(kClientName));
    // A failed connect is dressed as an incomplete undo, so that one path below reschedules both
    // cases.
    const PrivateSinkUndo undo = status == 0 ? undoPrivateSinkRouting(connection, SinkOwner::thisProcess, routing)
                                             : PrivateSinkUndo{{status}, false};
    if (!undo.complete) {
        scheduleUndoRetry(generation, routing, status == PA_ERR_CONNECTIONREFUSED);
        return;
    }
    ++undoRetry.generation;
    if (!undo.statuses.isEmpty() && undoRetry.log)
        undoRetry.log(QStringLiteral("capture released on a later try: ") + statusListText(undo.statuses));
}

void scheduleUndoRetry(quint64 generation, quint64 routing, bool serverAway)
{
    // With a server present the waits double from call to call: 1, 2, 4, 8, 16 s, then 32 s capped
    // to 30 s. Tries while the server is away wait 2 s and leave the attempt count alone, so a
    // long absence does not lengthen the later waits.
    std::chrono::milliseconds delay = kRetryWhileAway;
    if (!serverAway)
        delay = std::min<std::chrono::milliseconds>(kFirstRetry * (1 << std::min(undoRetry.attempt++, 5)), kLongestRetry);
    SoundServerQueue::instance().postAt(Clock::now() + delay, [generation, routing] { retryUndo(generation, routing); });
}

} // namespace

// C callbacks that get the capture as userdata. PulseAudio runs them on its loop's thread, so
// whatever they call, the writer and routingChanged_ included, holds up the audio while it runs.
struct SoundServerCapture::Callbacks {
    static void read(pa_stream *stream, size_t, void *userdata)
    {
        auto *self = static_cast<SoundServerCapture *>(userdata);
        const void *data = nullptr;
        size_t bytes = 0;
        // A peek does not advance the stream, so each block, holes included, needs its drop before
        // the next one shows. Zero bytes means the buffer is empty, and then nothing may be
        // dropped.
        while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            if (data) // no data with a length is a hole in the recording: skipped
                self->writer_(static_cast<const qint16 *>(data), bytes / (kChannels * sizeof(qint16)));
            pa_stream_drop(stream);
        }
    }

    static void streamState(pa_stream *stream, void *userdata)
    {
        auto *self = static_cast<SoundServerCapture *>(userdata);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            self->lost(); // the sink went, or the server ended the recording
        // Wakes record(), which waits for the stream to become ready or fail. During that wait
        // listening_ is still false, so lost() does nothing and record() reports the failure
        // itself.
        pa_threaded_mainloop_signal(self->connection_->loop(), 0);
    }

    static void event(pa_context *context, pa_subscription_event_type_t type, uint32_t, void *userdata)
    {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
            return;
        // The event says only that something about the server changed, so the default sink has to
        // be asked for. Dropping the reference does not cancel the query.
        if (pa_operation *op = pa_context_get_server_info(context, &Callbacks::server, userdata))
            pa_operation_unref(op);
    }

    static void server(pa_context *, const pa_server_info *info, void *userdata)
    {
        auto *self = static_cast<SoundServerCapture *>(userdata);
        if (!info || !info->default_sink_name || !self->listening_)
            return;
        const QString name = QString::fromUtf8(info->default_sink_name);
        if (name == self->lastDefault_)
            return;
        // Remembered even when it is the private sink: a move to "headset" is reported once, a
        // return to the private sink is noted silently, and a second move to "headset" is reported
        // again.
        self->lastDefault_ = name;
        if (name != QLatin1String(kPrivateSinkName) && self->routingChanged_)
            self->routingChanged_();
    }
};

SoundServerCapture::SoundServerCapture(Writer writer, RoutingChanged routingChanged)
    : writer_(std::move(writer)), routingChanged_(std::move(routingChanged))
{
}

SoundServerCapture::~SoundServerCapture()
{
    stop();
}

std::variant<SoundServerCapture::Started, SoundServerCapture::Failure> SoundServerCapture::start()
{
    // A second start() while running changes nothing and returns an empty Started.
    if (connection_)
        return Started{};
    int status = 0;
    // Held locally until the sink exists, so that an earlier failure leaves the object stopped and
    // start() can be called again.
    std::unique_ptr<PulseConnection> connection = connectToServer(&status);
    if (status != 0)
        return Failure{QStringLiteral("connect to sound server"), status, {}, {}};
    PrivateSinkPlan plan;
    if (const auto failure = makePrivateSink(*connection, &plan)) {
        if (!failure->recordProblem.isEmpty())
            return Failure{QStringLiteral("keep routing record"), 0, {}, failure->recordProblem};
        if (failure->code == 0)
            return Failure{};
        return Failure{QStringLiteral("create sink"), failure->code, failure->released, {}};
    }
    ++undoRetry.generation; // what a failed stop left has just been removed
    // Both members are set before the next step: stop() does nothing without connection_ and
    // passes routing_ to the undo.
    routing_ = plan.serial;
    connection_ = std::move(connection);
    // The monitor is recorded before any stream arrives, so that the sink runs at the
    // recording's short latency from the first moment.
    if (auto failure = record()) {
        failure->released = stop().statuses;
        return *failure;
    }
    startPromptly();
    PrivateSinkRoute route;
    if (const int error = routeDesktopToPrivateSink(*connection_, plan, &route)) {
        return Failure{QStringLiteral("create sink"), error, stop().statuses, {}};
    }
    // Comes after the routing, so that our own change of the default sink is not taken for the
    // user's.
    listen();
    return Started{route.previousDefault, route.streamsMoved};
}

// On failure stream_ may stay set; the stop() in start() disconnects and releases it.
std::optional<SoundServerCapture::Failure> SoundServerCapture::record()
{
    PulseConnection::Lock lock(*connection_);
    const pa_sample_spec spec{PA_SAMPLE_S16NE, kSampleRate, kChannels};
    stream_ = pa_stream_new(connection_->context(), kStreamName, &spec, nullptr);
    if (!stream_)
        return Failure{QStringLiteral("record monitor"), connection_->error(), {}, {}};
    pa_stream_set_state_callback(stream_, &Callbacks::streamState, this);
    pa_stream_set_read_callback(stream_, &Callbacks::read, this);
    pa_buffer_attr attributes;
    // The value -1 leaves a field to the server. Only fragsize is chosen: at 44100 Hz with two
    // 16-bit channels, 20 ms would be 882 frames or 3528 bytes.
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(-1);
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentMilliseconds * PA_USEC_PER_MSEC, &spec));
    // ADJUST_LATENCY makes the server fit the device's latency to fragsize, and DONT_MOVE keeps
    // the recording from being moved to another source, such as a microphone.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, kPrivateSinkMonitor, &attributes, flags) < 0)
        return Failure{QStringLiteral("record monitor"), connection_->error(), {}, {}};
    pa_stream_state_t state = PA_STREAM_UNCONNECTED;
    connection_->waitUntil([&] {
        state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (state != PA_STREAM_READY)
        return Failure{QStringLiteral("start capture"), connection_->error(), {}, {}};
    return std::nullopt;
}

void SoundServerCapture::startPromptly()
{
    // A fresh null sink renders its first block at the longest latency (two seconds) before it
    // heeds the recording's short one: a suspend and resume starts its clock anew. Without
    // it the capture only starts later.
    connection_->suspendSink(QLatin1String(kPrivateSinkName), true);
    connection_->suspendSink(QLatin1String(kPrivateSinkName), false);
}

void SoundServerCapture::listen()
{
    // A failed subscription only means that device changes go unnoticed.
    PulseConnection::Lock lock(*connection_);
    // Preset to what the routing has just made the default, so that an event still naming the
    // private sink is no change.
    lastDefault_ = QLatin1String(kPrivateSinkName);
    // Set before the handlers are installed, because lost() and server() ignore whatever comes
    // while it is false.
    listening_ = true;
    connection_->setOnBroken([this] { lost(); });
    pa_context_set_subscribe_callback(connection_->context(), &Callbacks::event, this);
    if (pa_operation *op = pa_context_subscribe(connection_->context(), PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
        pa_operation_unref(op);
}

void SoundServerCapture::lost()
{
    // One loss can be reported by both the stream and the connection; the exchange lets the first
    // through. From then on changes of the default sink are ignored too.
    if (!listening_.exchange(false))
        return;
    lastLoss = Clock::now().time_since_epoch().count();
    if (routingChanged_)
        routingChanged_();
}

void SoundServerCapture::detach()
{
    if (!connection_)
        return;
    // The lock keeps the loop's thread out of the callbacks while they are removed, so none is
    // halfway through using this object afterwards.
    PulseConnection::Lock lock(*connection_);
    listening_ = false;
    connection_->setOnBroken({});
    pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
    if (stream_) {
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
    }
}

SoundServerCapture::Released SoundServerCapture::stop()
{
    if (!connection_)
        return {};
    // Must come first: disconnecting the stream changes its state, and streamState() would report
    // our own stop as a loss.
    detach();
    Released released;
    {
        PulseConnection::Lock lock(*connection_);
        if (stream_) {
            // Each step adds a status, with 0 for success.
            released.statuses << (pa_stream_disconnect(stream_) < 0 ? connection_->error() : 0);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }
    const PrivateSinkUndo undo = undoPrivateSinkRouting(*connection_, SinkOwner::thisProcess, routing_);
    released.statuses << undo.statuses;
    released.complete = undo.complete;
    // Last, because the undo needs the connection. A null connection_ also marks the capture as
    // stopped, so a second stop() returns at once.
    connection_.reset();
    return released;
}

// Works after stop(), which leaves routing_ in place. The new generation retires an older chain of
// retries, and the reset count makes the first wait 1 s again.
void SoundServerCapture::retryUndoLater(Log log) const
{
    undoRetry.log = std::move(log);
    undoRetry.attempt = 0;
    scheduleUndoRetry(++undoRetry.generation, routing_);
}

bool SoundServerCapture::finishAtExit(std::chrono::milliseconds bound)
{
    return SoundServerQueue::instance().finish(
        [] {
            // Retires pending retries before this last try. Unlike stop() and retryUndo(), the
            // undo is given no serial, and its outcome is not kept: the result comes from the
            // queue's finish() alone.
            ++undoRetry.generation;
            PulseConnection connection(kRetryThreadName);
            if (connection.connect(QLatin1String(kClientName)) == 0)
                undoPrivateSinkRouting(connection, SinkOwner::thisProcess);
        },
        bound);
}

} // namespace tw
