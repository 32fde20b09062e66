// RAOPSender: the RTSP connection, the handshake up to RECORD, TEARDOWN and closing.

#include "macaudio/RAOPSender.h"

#include "macaudio/RAOPSessionText.h"
#include "macaudio/RAOPSockets.h"
#include "platform/X25519.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace tw {

namespace {

constexpr double kRTSPTimeout = 4.0;
constexpr double kTeardownTimeout = 1.5;

} // namespace

// rtspLock_ is held for the whole exchange, so requests from different threads go out one at a
// time. A raised cseq_ also tells teardownSession() that a request may have gone out.
RTSPResponse RAOPSender::sendRequest(const RTSPRequest &request)
{
    std::lock_guard guard(rtspLock_);
    const int fd = rtsp_;
    if (fd < 0)
        throw RAOPError::network(QStringLiteral("RTSP not connected"));
    ++cseq_;
    RTSPHeaders base{{QStringLiteral("User-Agent"), QStringLiteral("iTunes/7.6.2 (Windows; N;)")},
                     {QStringLiteral("Client-Instance"), clientInstance_}};
    if (session_)
        base.append({QStringLiteral("Session"), *session_});
    const QByteArray bytes = rtspRequestData(cseq_, base, request);
    // A short write counts as a failure too. MSG_NOSIGNAL turns a closed connection into an error
    // return instead of a SIGPIPE, which by default ends the process.
    const ssize_t sent = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    if (sent != ssize_t(bytes.size()))
        throw RAOPError::network(request.method + QStringLiteral(": ") + systemErrorText(errno));

    try {
        // An earlier recv may have read past its reply, so the buffer is parsed before waiting for
        // more.
        auto parsed = parseRTSPResponse(readBuffer_);
        // Bounds a reply that trickles in, where each recv succeeds and a timeout on the single
        // call would not fire.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRTSPTimeout);
        while (!parsed) {
            if (std::chrono::steady_clock::now() >= deadline)
                throw RAOPError::timeout(request.method);
            char chunk[4096];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got == 0)
                throw RAOPError::closedByReceiver();
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    throw RAOPError::timeout(request.method);
                throw RAOPError::network(request.method + QStringLiteral(": ") + systemErrorText(errno));
            }
            readBuffer_.append(chunk, got);
            parsed = parseRTSPResponse(readBuffer_);
        }
        // Only the parsed reply is removed; bytes behind it stay for the next exchange.
        readBuffer_.remove(0, parsed->consumed);
        return std::move(parsed->response);
    } catch (...) {
        // What was read of a failed reply answers nothing that comes after it.
        readBuffer_.clear();
        throw;
    }
}

RTSPRequest RAOPSender::sessionRequest(const QString &method) const
{
    return {method, QStringLiteral("rtsp://") + localIP_ + QLatin1Char('/') + sessionID_, {}, {}};
}

RTSPResponse RAOPSender::expectOK(const RTSPRequest &request)
{
    RTSPResponse response = sendRequest(request);
    if (response.status != 200)
        throw RAOPError::refused(request.method, response.status);
    return response;
}

void RAOPSender::connect(double timeoutSeconds)
{
    // Only the address is kept here. sendDatagram() fills in the port for each datagram, and
    // receiveFromPeer() compares the address to drop strangers, so it must be set before a thread
    // starts.
    peer_ = {};
    peer_.sin_family = AF_INET;
    if (::inet_pton(AF_INET, endpoint_.host.toLatin1().constData(), &peer_.sin_addr) != 1)
        throw RAOPError::network(QStringLiteral("bad address ") + endpoint_.host);
    try {
        handshake(timeoutSeconds);
    } catch (...) {
        {
            // The timing thread is the one worker a handshake can have started. It is told to stop
            // first, then TEARDOWN goes out while the RTSP socket is still open, and only then are
            // the sockets closed.
            std::lock_guard guard(lock_);
            timingRunning_ = false;
        }
        releaseThreads(waitForThreads(kThreadStopWait));
        teardownSession();
        closeSockets();
        throw;
    }
}

void RAOPSender::handshake(double timeoutSeconds)
{
    sockaddr_in address = peer_;
    address.sin_port = htons(endpoint_.port);
    rtsp_ = connectTCP(address, timeoutSeconds);
    // Needs the connected socket; the address goes into the session URI and the SDP.
    localIP_ = localIPv4Address(rtsp_);
    setSocketTimeouts(rtsp_, kRTSPTimeout);
    log_(QStringLiteral("RTSP connected %1:%2 from %3").arg(endpoint_.host).arg(endpoint_.port).arg(localIP_));

    expectOK({QStringLiteral("OPTIONS"), QStringLiteral("*"), {}, {}});

    // Some receivers want to see a public key before anything else; its answer does not
    // matter, only that the exchange itself worked.
    const QByteArray publicKey = freshX25519PublicKey();
    if (publicKey.isEmpty())
        throw RAOPError::network(QStringLiteral("auth-setup: no key pair"));
    // sendRequest() rather than expectOK(): a status other than 200 is accepted, while a lost
    // connection or a timeout still ends the handshake.
    sendRequest({QStringLiteral("POST"), QStringLiteral("/auth-setup"),
                 {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}},
                 QByteArray(1, '\x01') + publicKey});

    // Made before SETUP, whose Transport header tells the receiver the local control and timing
    // ports.
    timingSock_ = makeUDPSocket();
    controlSock_ = makeUDPSocket();
    audioSock_ = makeUDPSocket();
    {
        std::lock_guard guard(lock_);
        // Set before the thread starts, or timingLoop() would return at its first check. The loop
        // runs this early so that time requests arriving during the handshake are answered.
        timingRunning_ = true;
    }
    startWorkerThread("tw.raop.timing", &RAOPSender::timingLoop);

    RTSPRequest announce = sessionRequest(QStringLiteral("ANNOUNCE"));
    announce.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/sdp")}};
    announce.body = makeSDP(sessionID_, localIP_, endpoint_.host).toUtf8();
    expectOK(announce);

    RTSPRequest setup = sessionRequest(QStringLiteral("SETUP"));
    setup.headers = {{QStringLiteral("Transport"),
                      QStringLiteral("RTP/AVP/UDP;unicast;interleaved=0-1;mode=record;control_port=%1;timing_port=%2")
                          .arg(localPort(controlSock_))
                          .arg(localPort(timingSock_))}};
    const RTSPResponse setupReply = expectOK(setup);
    const auto transport = setupReply.header(QStringLiteral("Transport"));
    const auto ports = transport ? parseTransport(*transport) : std::nullopt;
    if (!ports)
        throw RAOPError::protocolError(QStringLiteral("SETUP without server/control ports"));
    const auto sessionHeader = setupReply.header(QStringLiteral("Session"));
    if (!sessionHeader)
        throw RAOPError::protocolError(QStringLiteral("SETUP without Session"));
    {
        std::lock_guard guard(rtspLock_);
        session_.reset();
        // The header may carry parameters: from 12AB;timeout=60 only 12AB is kept and sent back in
        // later requests.
        for (const QString &piece : sessionHeader->split(QLatin1Char(';')))
            if (!piece.isEmpty()) {
                session_ = piece;
                break;
            }
    }
    // Written without lock_ because the audio and control threads that read the two ports are
    // started later, by start().
    serverPort_ = ports->serverPort;
    controlPort_ = ports->controlPort;
    quint16 firstSeq;
    {
        std::lock_guard guard(lock_);
        // 0 stands for no timing port given; answerTimingRequest() then replies to the port the
        // request came from.
        timingPort_ = ports->timingPort.value_or(0);
        firstSeq = quint16(seq_ + 1);
    }

    RTSPRequest record = sessionRequest(QStringLiteral("RECORD"));
    // rtptime is the low 32 bits of the present frame, and seq is the number audioLoop() puts on
    // its first packet.
    record.headers = {{QStringLiteral("Range"), QStringLiteral("npt=0-")},
                      {QStringLiteral("RTP-Info"), QStringLiteral("seq=%1;rtptime=%2")
                                                       .arg(firstSeq)
                                                       .arg(quint32(NTPClock::frames(clock_.now())))}};
    const RTSPResponse recordReply = expectOK(record);

    const auto latencyHeader = recordReply.header(QStringLiteral("Audio-Latency"));
    const ReceiverLatency receiverLatency = receiverLatencyFrames(latencyHeader);
    if (receiverLatency.beyondBound)
        log_(QStringLiteral("Audio-Latency %1 is over 10 s; using %2 frames")
                 .arg(latencyHeader->left(24))
                 .arg(receiverLatency.frames));
    const quint64 latency = receiverLatency.frames;
    qint64 answered;
    {
        std::lock_guard guard(lock_);
        // audioLoop() copies this once when it starts, so connect() has to finish before start().
        latencyFrames_ = latency;
        answered = stats_.timingRequests;
    }
    // The logged latency adds the same 11025 frames as playbackLatency(): 44100 gives 55125 * 1000
    // / 44100 = 1250 ms.
    log_(QStringLiteral("RECORD OK; server=%1 control=%2 timing=%3 timingRequestsAnswered=%4 latency=%5 ms")
             .arg(serverPort_)
             .arg(controlPort_)
             .arg(ports->timingPort.value_or(0))
             .arg(answered)
             .arg((latency + 11025) * 1000 / 44100));
}

void RAOPSender::teardownSession()
{
    {
        // The lock is dropped before sendRequest(), which takes this non-recursive mutex itself.
        // Nothing is sent if no request was ever made.
        std::lock_guard guard(rtspLock_);
        if (rtsp_ < 0 || (!session_ && cseq_ == 0))
            return;
        setSocketTimeouts(rtsp_, kTeardownTimeout);
    }
    try {
        const RTSPResponse reply = sendRequest(sessionRequest(QStringLiteral("TEARDOWN")));
        log_(QStringLiteral("TEARDOWN %1").arg(reply.status));
    } catch (const RAOPError &error) {
        log_(QStringLiteral("TEARDOWN not confirmed: ") + error.errorDescription());
    }
    std::lock_guard guard(rtspLock_);
    session_.reset();
}

// exchange(-1) hands each descriptor to one closer, so repeated calls, such as stop() followed by
// the destructor, close it once. Waiting for rtspLock_ keeps the RTSP descriptor open while an
// exchange uses it.
void RAOPSender::closeSockets()
{
    std::lock_guard guard(rtspLock_);
    for (std::atomic<int> *socket : {&rtsp_, &audioSock_, &controlSock_, &timingSock_}) {
        int fd = socket->exchange(-1);
        closeSocket(fd);
    }
}

} // namespace tw
