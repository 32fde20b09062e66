/*
 * Runs the life of a session around its worker threads, from the random ids drawn at construction
 * to stop() or sessionEnded(). connect() comes before start(), which launches the audio, control
 * and keep-alive loops. lock_ guards the state those loops share with callers, and a loop returns
 * once its running flag is cleared. A ThreadGroup counts the live threads so that stop() can wait
 * a bounded time before it tears the session down and closes the sockets.
 */
#include "macaudio/RAOPSender.h"

#include "macaudio/RAOPSockets.h"
#include "platform/SecureRandom.h"
#include "platform/ThreadName.h"

#include <chrono>
#include <cstring>

namespace tw {

namespace {

// A packet's slot is its sequence number modulo 512. 65536 is a multiple of 512, so slots stay in
// order when the number wraps; 512 packets of 352 frames hold about 4 s.
constexpr int kBacklogSlots = 512;

quint64 randomUInt64()
{
    const QByteArray bytes = secureRandomBytes(8);
    quint64 value = 0;
    std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

} // namespace

RAOPSender::RAOPSender(RAOPEndpoint endpoint, LogAction log)
    : endpoint_(std::move(endpoint)), clock_(NTPClock::anchored()), log_(std::move(log)),
      backlog_(kBacklogSlots), resentAt_(kMaxResentPerSecond), threadsDone_(std::make_shared<ThreadGroup>())
{
    sessionID_ = QStringLiteral("%1").arg(quint32(randomUInt64()), 10, 10, QLatin1Char('0'));
    clientInstance_ = QStringLiteral("%1").arg(randomUInt64(), 16, 16, QLatin1Char('0'));
    seq_ = quint16(randomUInt64());
    ssrc_ = quint32(randomUInt64());
}

RAOPSender::~RAOPSender()
{
    // The last owner may be one of the worker threads themselves: never join here.
    for (std::thread &thread : threads_)
        if (thread.joinable())
            thread.detach();
    closeSockets();
}

quint16 RAOPSender::firstSequenceNumber() const
{
    std::lock_guard guard(lock_);
    // The audio loop raises the number before it stamps a packet, hence + 1; the cast makes 65535
    // wrap to 0.
    return quint16(seq_ + 1);
}

double RAOPSender::playbackLatency() const
{
    std::lock_guard guard(lock_);
    // 11025 frames are a quarter second: with the default 44100 this gives 1.25 s.
    return double(latencyFrames_ + 11025) / 44100.0;
}

RAOPStats RAOPSender::currentStats() const
{
    std::lock_guard guard(lock_);
    RAOPStats snapshot = stats_;
    snapshot.latencyFrames = latencyFrames_;
    if (lastTimingAt_)
        snapshot.lastTimingRequestAge = double(clock_.now() - *lastTimingAt_) / 4294967296.0;
    return snapshot;
}

AudioForwardingLink::EndedAction RAOPSender::onEnded() const
{
    std::lock_guard guard(lock_);
    return onEnded_;
}

void RAOPSender::setOnEnded(EndedAction action)
{
    std::lock_guard guard(lock_);
    onEnded_ = std::move(action);
}

void RAOPSender::start(std::shared_ptr<RAOPAudioSource> source)
{
    {
        std::lock_guard guard(lock_);
        source_ = std::move(source);
        if (running_)
            return;
        running_ = true;
        headTS_ = NTPClock::frames(clock_.now());
    }
    startWorkerThread("tw.raop.audio", &RAOPSender::audioLoop);
    startWorkerThread("tw.raop.control", &RAOPSender::controlLoop);
    startWorkerThread("tw.raop.rtsp", &RAOPSender::keepAliveLoop);
}

void RAOPSender::replaceSource(std::shared_ptr<RAOPAudioSource> source)
{
    // Declared before guard, so it is destroyed after the unlock and a source's destructor does
    // not run under lock_.
    std::shared_ptr<RAOPAudioSource> old;
    std::lock_guard guard(lock_);
    old.swap(source_); // the old source is let go outside the audio thread's reach
    source_ = std::move(source);
}

void RAOPSender::stop()
{
    std::shared_ptr<RAOPAudioSource> old;
    {
        std::lock_guard guard(lock_);
        running_ = false;
        timingRunning_ = false;
        // Marks the end as already reported, so a loop that fails during a deliberate stop does
        // not call onEnded_.
        eventSent_ = true;
        old.swap(source_);
    }
    runningChanged_.notify_all();
    releaseThreads(waitForThreads(kThreadStopWait));
    teardownSession();
    closeSockets();
}

void RAOPSender::startWorkerThread(const char *label, void (RAOPSender::*body)())
{
    std::shared_ptr<ThreadGroup> group = threadsDone_;
    {
        std::lock_guard guard(group->mutex);
        // Counted before the thread exists, so that waitForThreads() cannot see zero while one is
        // starting.
        ++group->running;
    }
    std::weak_ptr<RAOPSender> weak = weak_from_this();
    std::thread thread([weak, group, label, body] {
        setCurrentThreadName(label);
        // self lives only for this if statement: the thread gives up the sender before it lowers
        // the count, and its own group pointer keeps the count valid even if the sender is gone.
        if (std::shared_ptr<RAOPSender> self = weak.lock())
            ((*self).*body)();
        std::lock_guard guard(group->mutex);
        if (--group->running == 0)
            group->idle.notify_all();
    });
    std::lock_guard guard(threadsMutex_);
    threads_.push_back(std::move(thread));
}

bool RAOPSender::waitForThreads(double seconds)
{
    std::unique_lock guard(threadsDone_->mutex);
    return threadsDone_->idle.wait_for(guard, std::chrono::duration<double>(seconds),
                                       [this] { return threadsDone_->running == 0; });
}

void RAOPSender::releaseThreads(bool finished)
{
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(threadsMutex_);
        threads.swap(threads_);
    }
    // Finished threads are past their last use of the sender and are joined; one still stuck
    // in a request is let go and keeps the sender alive until it returns.
    for (std::thread &thread : threads) {
        if (thread.get_id() == std::this_thread::get_id() || !finished)
            thread.detach();
        else
            thread.join();
    }
}

void RAOPSender::sessionEnded(const RAOPError &error)
{
    EndedAction action;
    {
        std::lock_guard guard(lock_);
        // When several loops fail at once, the first one reports; the others find eventSent_ set.
        const bool report = !eventSent_ && running_;
        eventSent_ = true;
        running_ = false;
        runningChanged_.notify_all();
        if (!report)
            return;
        action = onEnded_;
    }
    log_(QStringLiteral("session ended: ") + error.errorDescription());
    // Called after lock_ is released, so the action may use methods that take it, such as
    // currentStats().
    if (action)
        action(error);
}

} // namespace tw
