#include "platform/SoundServerCapture.h"

#include "platform/PrivateSinkRouting.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

namespace tw {
namespace {

constexpr char kClientName[] = "Tonewick";
constexpr char kStreamName[] = "Tonewick AirPlay capture";
constexpr char kThreadName[] = "tw.capture.dev";
// The monitor hands over its audio in blocks of about this length.
constexpr int kFragmentMilliseconds = 20;

} // namespace

struct SoundServerCapture::Callbacks {
    static void read(pa_stream *stream, size_t, void *userdata)
    {
        auto *self = static_cast<SoundServerCapture *>(userdata);
        const void *data = nullptr;
        size_t bytes = 0;
        while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            if (data) // no data with a length is a hole in the recording: skipped
                self->writer_(static_cast<const qint16 *>(data), bytes / (kChannels * sizeof(qint16)));
            pa_stream_drop(stream);
        }
    }

    static void streamState(pa_stream *, void *loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
    }

    static void event(pa_context *context, pa_subscription_event_type_t type, uint32_t, void *userdata)
    {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
            return;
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
        self->lastDefault_ = name;
        if (name != QLatin1String(kPrivateSinkName) && self->defaultSinkChanged_)
            self->defaultSinkChanged_();
    }
};

SoundServerCapture::SoundServerCapture(Writer writer, DefaultSinkChanged defaultSinkChanged)
    : writer_(std::move(writer)), defaultSinkChanged_(std::move(defaultSinkChanged))
{
}

SoundServerCapture::~SoundServerCapture()
{
    stop();
}

std::variant<SoundServerCapture::Started, SoundServerCapture::Failure> SoundServerCapture::start()
{
    if (connection_)
        return Started{};
    auto connection = std::make_unique<PulseConnection>(kThreadName);
    if (const int status = connection->connect(QLatin1String(kClientName)))
        return Failure{QStringLiteral("connect to sound server"), status, {}};
    PrivateSinkRoute route;
    if (const auto failure = routeToPrivateSink(*connection, &route)) {
        if (failure->code == 0)
            return Failure{};
        return Failure{QStringLiteral("create sink"), failure->code, failure->released};
    }
    connection_ = std::move(connection);
    if (auto failure = record()) {
        failure->released = stop();
        return *failure;
    }
    listenForDefaultSink();
    return Started{route.previousDefault, route.streamsMoved};
}

std::optional<SoundServerCapture::Failure> SoundServerCapture::record()
{
    PulseConnection::Lock lock(*connection_);
    const pa_sample_spec spec{PA_SAMPLE_S16NE, kSampleRate, kChannels};
    stream_ = pa_stream_new(connection_->context(), kStreamName, &spec, nullptr);
    if (!stream_)
        return Failure{QStringLiteral("record monitor"), connection_->error(), {}};
    pa_stream_set_state_callback(stream_, &Callbacks::streamState, connection_->loop());
    pa_stream_set_read_callback(stream_, &Callbacks::read, this);
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(-1);
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentMilliseconds * PA_USEC_PER_MSEC, &spec));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, kPrivateSinkMonitor, &attributes, flags) < 0)
        return Failure{QStringLiteral("record monitor"), connection_->error(), {}};
    pa_stream_state_t state = PA_STREAM_UNCONNECTED;
    connection_->waitUntil([&] {
        state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (state != PA_STREAM_READY)
        return Failure{QStringLiteral("start capture"), connection_->error(), {}};
    return std::nullopt;
}

void SoundServerCapture::listenForDefaultSink()
{
    // A failed subscription only means that device changes go unnoticed.
    PulseConnection::Lock lock(*connection_);
    lastDefault_ = QLatin1String(kPrivateSinkName);
    listening_ = true;
    pa_context_set_subscribe_callback(connection_->context(), &Callbacks::event, this);
    if (pa_operation *op = pa_context_subscribe(connection_->context(), PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
        pa_operation_unref(op);
}

QList<int> SoundServerCapture::stop()
{
    if (!connection_)
        return {};
    QList<int> statuses;
    {
        PulseConnection::Lock lock(*connection_);
        listening_ = false;
        pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
        if (stream_) {
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            statuses << (pa_stream_disconnect(stream_) < 0 ? connection_->error() : 0);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }
    statuses << undoPrivateSinkRouting(*connection_, SinkOwner::thisProcess);
    connection_.reset();
    return statuses;
}

} // namespace tw
