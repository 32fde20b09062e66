// RAOPSender: the worker threads of a session: audio pacing, resends and sync packets,
// timing answers, the RTSP liveness check and keep-alive.

#include "macaudio/RAOPSender.h"

#include "macaudio/RAOPSockets.h"
#include "platform/HostClock.h"
#include "platform/ThreadWakeups.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace tw {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int kPollMs = 200;
constexpr Seconds kSyncInterval{1.0};
constexpr Seconds kLivenessInterval{1.0};
constexpr Seconds kKeepAliveInterval{25.0};

// Waits up to kPollMs for input on socket; false on time-out, error or a closed socket (after
// the same wait, so that a loop over a closed socket does not spin).
bool readable(int socket)
{
    if (socket < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        return false;
    }
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, kPollMs) == 1 && (p.revents & POLLIN);
}

// Whether the peer has closed its side of a connection, also while bytes of it wait unread
// (a peek sees those bytes and never the close behind them).
bool peerHungUp(int socket)
{
    pollfd p{socket, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP));
}

} // namespace

bool RAOPSender::sendDatagram(const char *bytes, qsizetype size, int socket, quint16 port, int *error)
{
    if (socket < 0 || port == 0) {
        if (error)
            *error = EBADF;
        return false;
    }
    sockaddr_in to = peer_;
    to.sin_port = htons(port);
    const ssize_t sent = ::sendto(socket, bytes, size_t(size), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to),
                                  sizeof to);
    if (sent < 0 && error)
        *error = errno;
    return sent >= 0;
}

qsizetype RAOPSender::receiveFromPeer(int socket, char *buffer, qsizetype capacity, quint16 *sourcePort)
{
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(socket, buffer, size_t(capacity), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                                   &length);
    // Only the receiver may ask for resends or time: anything else is dropped unseen.
    if (got <= 0 || from.sin_family != AF_INET || from.sin_addr.s_addr != peer_.sin_addr.s_addr)
        return 0;
    if (sourcePort)
        *sourcePort = ntohs(from.sin_port);
    return got;
}

void RAOPSender::audioLoop()
{
    askForPromptWakeups();
    std::array<qint16, kFramesPerPacket * 2> samples{};
    // From here on only this thread moves the timeline and the sequence: it keeps them here and
    // publishes them after each send, so that nothing between its wake-up and the send waits
    // for a lock another thread may hold.
    quint64 head;
    quint16 seq;
    quint64 latency;
    {
        std::lock_guard guard(lock_);
        head = headTS_;
        seq = seq_;
        latency = latencyFrames_;
    }
    bool first = true;
    for (;;) {
        // Everything the next packet needs is made ahead of its moment. Its backlog slot is
        // withdrawn from resends while the slot's sound is replaced.
        std::shared_ptr<RAOPAudioSource> source;
        BacklogSlot &slot = backlog_[quint16(seq + 1) % backlog_.size()];
        {
            std::lock_guard guard(lock_);
            if (!running_)
                return;
            source = source_;
            slot.used = false;
        }
        const bool hadSource = source != nullptr;
        int delivered = 0;
        if (source) {
            // A count outside 0...352 is taken as the nearest sensible one.
            delivered = std::clamp(source->read(std::span<qint16>(samples), kFramesPerPacket), 0, kFramesPerPacket);
            std::fill(samples.begin() + delivered * 2, samples.end(), qint16(0));
            source.reset();
        } else {
            samples.fill(0);
        }
        writeAudioPayload(slot.packet.data(), samples.data());

        // A packet leaves once the timeline has passed its last frame. The deadline is absolute:
        // a late wake-up delays this packet only, never the ones after it.
        const quint64 due = head + kFramesPerPacket;
        quint64 now;
        while ((now = NTPClock::frames(clock_.now())) < due)
            sleepUntilContinuousTicks(clock_.ticksAtFrame(due));
        if (!running_)
            return;
        const bool skipped = head + latency < now;
        if (skipped)
            head = now - kFramesPerPacket;
        ++seq;
        writeAudioHeader(slot.packet.data(), first, seq, quint32(head), ssrc_);
        if (first) {
            QByteArray sync;
            {
                std::lock_guard guard(lock_);
                headTS_ = head;
                sync = takeSyncPacket(true);
            }
            sendSync(sync);
        }
        int error = 0;
        const bool sent = sendDatagram(slot.packet.data(), kAudioPacketBytes, audioSock_, serverPort_, &error);
        head += kFramesPerPacket;
        {
            std::lock_guard guard(lock_);
            slot.used = true;
            slot.seq = seq;
            seq_ = seq;
            headTS_ = head;
            ++stats_.packetsSent;
            stats_.catchUpSkips += skipped ? 1 : 0;
            if (hadSource)
                stats_.silentFramesPadded += kFramesPerPacket - delivered;
        }
        if (!sent && error != ENOBUFS) {
            sessionEnded(RAOPError::network(QStringLiteral("audio send: ") + systemErrorText(error)));
            return;
        }
        first = false;
    }
}

QByteArray RAOPSender::takeSyncPacket(bool first)
{
    if (!running_ || controlSock_ < 0)
        return {};
    ++stats_.syncsSent;
    return syncPacket(first, headTS_, latencyFrames_);
}

void RAOPSender::sendSync(const QByteArray &packet)
{
    if (!packet.isEmpty())
        sendDatagram(packet.constData(), packet.size(), controlSock_, controlPort_);
}

void RAOPSender::controlLoop()
{
    auto lastSync = Clock::now();
    auto lastCheck = lastSync;
    for (;;) {
        {
            std::lock_guard guard(lock_);
            if (!running_)
                return;
        }
        if (readable(controlSock_))
            handleResendRequest();
        const auto now = Clock::now();
        if (now - lastSync >= kSyncInterval) {
            lastSync = now;
            QByteArray sync;
            {
                std::lock_guard guard(lock_);
                sync = takeSyncPacket(false);
            }
            sendSync(sync);
        }
        if (now - lastCheck >= kLivenessInterval) {
            lastCheck = now;
            checkLiveness();
        }
    }
}

void RAOPSender::checkLiveness()
{
    std::unique_lock guard(rtspLock_, std::try_to_lock);
    if (!guard.owns_lock())
        return; // a request is in flight and will notice a closed connection itself
    char byte;
    const ssize_t got = ::recv(rtsp_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0)
        sessionEnded(RAOPError::closedByReceiver());
    else if (got > 0 && peerHungUp(rtsp_))
        sessionEnded(RAOPError::closedByReceiver()); // bytes nobody asked for, then the close
    else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        sessionEnded(RAOPError::network(QStringLiteral("RTSP: ") + systemErrorText(errno)));
}

void RAOPSender::handleResendRequest()
{
    char buffer[2048];
    const qsizetype size = receiveFromPeer(controlSock_, buffer, sizeof buffer, nullptr);
    const auto request = size > 0 ? parseResendRequest(buffer, size) : std::nullopt;
    if (!request)
        return;
    const auto now = Clock::now();
    std::vector<QByteArray> answers;
    bool bounded = false;
    {
        std::lock_guard guard(lock_);
        ++stats_.resendRequests;
        for (quint16 i = 0; i < request->count; ++i) {
            const quint16 seq = quint16(request->first + i);
            const BacklogSlot &slot = backlog_[seq % backlog_.size()];
            if (!slot.used || slot.seq != seq)
                continue;
            // The oldest of the latest resends still inside the last second: the bound is
            // reached, and what the request asks beyond it is not answered.
            if (now - resentAt_[resendNext_] < std::chrono::seconds(1)) {
                bounded = true;
                break;
            }
            resentAt_[resendNext_] = now;
            resendNext_ = (resendNext_ + 1) % resentAt_.size();
            answers.push_back(resendAnswer(slot.packet.data()));
        }
        stats_.retransmitted += qint64(answers.size());
    }
    if (bounded && !resendBoundLogged_) {
        resendBoundLogged_ = true;
        log_(QStringLiteral("resend requests ask for more than %1 packets a second; the rest are not resent")
                 .arg(kMaxResentPerSecond));
    }
    for (const QByteArray &answer : answers)
        sendDatagram(answer.constData(), answer.size(), controlSock_, controlPort_);
}

void RAOPSender::timingLoop()
{
    for (;;) {
        {
            std::lock_guard guard(lock_);
            if (!timingRunning_)
                return;
        }
        if (readable(timingSock_))
            answerTimingRequest();
    }
}

void RAOPSender::answerTimingRequest()
{
    char buffer[256];
    quint16 sourcePort = 0;
    const qsizetype size = receiveFromPeer(timingSock_, buffer, sizeof buffer, &sourcePort);
    if (size <= 0)
        return;
    const quint64 now = clock_.now();
    const auto reply = timingReply(buffer, size, now);
    if (!reply)
        return;
    quint16 port;
    {
        std::lock_guard guard(lock_);
        ++stats_.timingRequests;
        lastTimingAt_ = now;
        port = timingPort_ != 0 ? timingPort_ : sourcePort;
    }
    sendDatagram(reply->constData(), reply->size(), timingSock_, port);
}

void RAOPSender::keepAliveLoop()
{
    std::unique_lock guard(lock_);
    auto last = Clock::now();
    for (;;) {
        // Asleep until the next keep-alive is due, or until the session stops or ends.
        if (runningChanged_.wait_until(guard, last + kKeepAliveInterval, [this] { return !running_; }))
            return;
        last = Clock::now();
        guard.unlock();
        try {
            const RTSPResponse reply = sendRequest({QStringLiteral("OPTIONS"), QStringLiteral("*"), {}, {}});
            if (reply.status != 200 && reply.status != 501)
                log_(QStringLiteral("keepalive OPTIONS %1").arg(reply.status));
        } catch (const RAOPError &error) {
            sessionEnded(error);
        } catch (const std::exception &error) {
            sessionEnded(RAOPError::network(QString::fromUtf8(error.what())));
        }
        guard.lock();
    }
}

} // namespace tw
