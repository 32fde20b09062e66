#include "macaudio/LiveForwardingBackend.h"

#include "macaudio/RAOPError.h"
#include "macaudio/RAOPSender.h"
#include "macaudio/RAOPServiceResolver.h"
#include "macaudio/SystemAudioCapture.h"
#include "platform/SecureRandom.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

namespace tw {
namespace {

// The sender's connect on a worker thread; what it threw comes back as a value (an exception
// escaping a QtConcurrent task would reach the caller wrapped and nameless).
std::exception_ptr connectSender(std::shared_ptr<RAOPSender> sender, double timeoutSeconds)
{
    std::exception_ptr error;
    try {
        sender->connect(timeoutSeconds);
    } catch (...) {
        error = std::current_exception();
    }
    releaseThreadCryptoState(); // the handshake drew random bytes on this pooled thread
    return error;
}

} // namespace

QCoro::Task<RAOPEndpoint> LiveForwardingBackend::resolve(QString host, std::optional<QString> name)
{
    // One resolver per lookup; it lives in this frame until the lookup has ended.
    RAOPServiceResolver resolver(log_);
    co_return co_await resolver.resolve(std::move(host), std::move(name), kResolveTimeoutSeconds);
}

QCoro::Task<std::shared_ptr<AudioForwardingLink>> LiveForwardingBackend::connect(RAOPEndpoint endpoint)
{
    auto sender = std::make_shared<RAOPSender>(std::move(endpoint), log_);
    // The connect blocks on sockets, so it runs on a worker thread; it runs to its end even
    // when nobody waits for it any more, and the caller decides afterwards what to do with
    // the link. A failed sender has already released what it made.
    const std::exception_ptr error = co_await QtConcurrent::run(connectSender, sender, kConnectTimeoutSeconds);
    if (error)
        std::rethrow_exception(error);
    co_return sender;
}

std::shared_ptr<AudioCaptureSession> LiveForwardingBackend::makeCapture()
{
    return std::make_shared<SystemAudioCapture>(log_);
}

} // namespace tw
