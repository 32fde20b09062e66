#pragma once
// RAOPSender: one AirPlay 1 (RAOP) session with one receiver: the RTSP handshake, then
// uncompressed 16-bit stereo PCM at 44.1 kHz over RTP, paced by the session clock, with
// resends, sync packets, timing answers and an RTSP keep-alive. Never reused: a reconnect
// makes a new sender. Create it in a std::shared_ptr; its threads hold it while they run.

#include "macaudio/AudioForwardingLink.h"
#include "macaudio/LogAction.h"
#include "macaudio/NTPClock.h"
#include "macaudio/RAOPEndpoint.h"
#include "macaudio/RAOPPackets.h"
#include "macaudio/RTSPMessage.h"

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tw {

class RAOPSender : public AudioForwardingLink, public std::enable_shared_from_this<RAOPSender> {
public:
    // Anchors the clock and draws the session's random ids; touches no network.
    RAOPSender(RAOPEndpoint endpoint, LogAction log);
    // Closes the sockets without TEARDOWN.
    ~RAOPSender() override;

    // Blocks until the receiver records or the handshake failed (then everything it made is
    // released and TEARDOWN was sent if a request went out). timeoutSeconds bounds the TCP
    // connect alone. Throws RAOPError.
    void connect(double timeoutSeconds);

    // One RTSP exchange; about 4 s at most for the reply. Throws RAOPError.
    RTSPResponse sendRequest(const RTSPRequest &request);
    // TEARDOWN when a session may exist; never throws.
    void teardownSession();
    void closeSockets();

    double playbackLatency() const override;
    RAOPStats currentStats() const override;
    EndedAction onEnded() const override;
    void setOnEnded(EndedAction action) override;
    void start(std::shared_ptr<RAOPAudioSource> source) override;
    void replaceSource(std::shared_ptr<RAOPAudioSource> source) override;
    void stop() override;

    // The sequence number the first audio packet will carry (as announced in RECORD).
    quint16 firstSequenceNumber() const;

private:
    // How long stop and a failed connect wait for the worker threads.
    static constexpr double kThreadStopWait = 2.0;
    // Receivers ask for a few packets at a time; more than this many a second is a flood.
    static constexpr int kMaxResentPerSecond = 1000;

    struct BacklogSlot {
        bool used = false;
        quint16 seq = 0;
        std::array<char, kAudioPacketBytes> packet{};
    };
    // The worker threads: counted while they exist, joined or let go at stop.
    struct ThreadGroup {
        std::mutex mutex;
        std::condition_variable idle;
        int running = 0;
    };

    void handshake(double timeoutSeconds);
    RTSPRequest sessionRequest(const QString &method) const;
    RTSPResponse expectOK(const RTSPRequest &request);
    void startWorkerThread(const char *label, void (RAOPSender::*body)());
    bool waitForThreads(double seconds);
    void releaseThreads(bool finished);

    void audioLoop();
    void controlLoop();
    void timingLoop();
    void keepAliveLoop();
    // The sync packet for the present head (lock_ held; counted as sent); empty when the
    // session is not running. Sent with sendSync after unlocking.
    QByteArray takeSyncPacket(bool first);
    void sendSync(const QByteArray &packet);
    void handleResendRequest();
    void answerTimingRequest();
    void checkLiveness();
    void sessionEnded(const RAOPError &error);
    bool sendDatagram(const char *bytes, qsizetype size, int socket, quint16 port, int *error = nullptr);
    // One datagram from the receiver's address into buffer; 0 when none or from elsewhere.
    qsizetype receiveFromPeer(int socket, char *buffer, qsizetype capacity, quint16 *sourcePort);

    const RAOPEndpoint endpoint_;
    const NTPClock clock_;
    const LogAction log_;
    mutable std::mutex lock_;
    mutable std::mutex rtspLock_;
    std::atomic<int> rtsp_{-1};
    std::atomic<int> audioSock_{-1};
    std::atomic<int> controlSock_{-1};
    std::atomic<int> timingSock_{-1};
    sockaddr_in peer_{};
    quint16 serverPort_ = 0;
    quint16 controlPort_ = 0;
    quint16 timingPort_ = 0;
    QString localIP_;
    int cseq_ = 0;
    std::optional<QString> session_;
    QByteArray readBuffer_;
    QString sessionID_;
    QString clientInstance_;
    quint16 seq_ = 0;
    quint32 ssrc_ = 0;
    quint64 headTS_ = 0;
    quint64 latencyFrames_ = 44100;
    std::vector<BacklogSlot> backlog_;
    std::shared_ptr<RAOPAudioSource> source_;
    RAOPStats stats_;
    std::optional<quint64> lastTimingAt_;
    std::atomic<bool> running_{false}; // written under lock_; the audio thread also reads it without
    std::condition_variable runningChanged_; // with lock_: running_ went false
    bool timingRunning_ = false;
    bool eventSent_ = false;
    // When each of the latest resent packets left, oldest first from resendNext_ on: a packet
    // is resent only while fewer than kMaxResentPerSecond left in the second before it. The
    // control thread's alone.
    std::vector<std::chrono::steady_clock::time_point> resentAt_;
    std::size_t resendNext_ = 0;
    bool resendBoundLogged_ = false;
    std::shared_ptr<ThreadGroup> threadsDone_;
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
    EndedAction onEnded_;
};

} // namespace tw
