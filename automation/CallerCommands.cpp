#include "automation/CallerCommands.h"

#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "ReceiverAPI/APIError.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/TransportError.h"
#include "receiver/YXCClient.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace tw {
namespace {

constexpr std::chrono::milliseconds kTurnBackstopGrace{150};

} // namespace

APIError quittingRefusal()
{
    return APIError(503, QStringLiteral("quitting"), QStringLiteral("Tonewick is quitting, so the command was not sent."));
}

namespace {

APIError quitBeforeSending()
{
    return quittingRefusal();
}

APIError quitBeforeTheAnswer()
{
    return APIError(503, QStringLiteral("quitting"),
                    QStringLiteral("Tonewick quit before the receiver answered; the command was sent."));
}

} // namespace

QCoro::Task<YXCCommand> CallerCommands::send(std::shared_ptr<ReceiverTransport> transport, YXCCommand command,
                                             std::optional<std::chrono::steady_clock::time_point> leaveBy)
{
    if (quitting_)
        throw quitBeforeSending();
    auto call = std::make_shared<Call>();
    calls_.push_back(call);
    // The last look as the command is written: from here on it is on its way.
    ReceiverTransport::WriteCheck leaving = [call](const YXCCommand &checked) {
        if (call->quit)
            throw quitBeforeSending();
        if (call->late)
            throw TransportError::busy();
        call->sent = true;
        return checked;
    };
    // By default a backstop a moment past the wait of a turn, so that each wait's own bound
    // (the device check's, the setting's, the place's) gives its own reason first; it catches
    // waits one after another.
    const auto due = leaveBy.value_or(std::chrono::steady_clock::now() + kReceiverTurnWait + kTurnBackstopGrace);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    const std::weak_ptr<Call> weak = call;
    QTimer::singleShot(std::max(std::chrono::milliseconds(0), wait), QCoreApplication::instance(), [weak] {
        const std::shared_ptr<Call> unsent = weak.lock();
        if (!unsent || unsent->sent)
            return;
        unsent->late = true;
        unsent->outcome.fail(std::make_exception_ptr(TransportError::busy()));
    });
    // The sending runs on its own, so that quitting can answer the caller while it waits.
    spawnDetached(settle(call, transport->sendChecked(std::move(command), std::move(leaving))),
                  QStringLiteral("caller command"));
    const Outcome<YXCCommand> sent = co_await outcomeOf(call->outcome.wait());
    std::erase(calls_, call);
    if (sent.failure)
        std::rethrow_exception(sent.failure);
    const YXCCommand left = *sent.value;
    co_return left;
}

QCoro::Task<void> CallerCommands::settle(std::shared_ptr<Call> call, QCoro::Task<YXCCommand> sending)
{
    const Outcome<YXCCommand> sent = co_await outcomeOf(std::move(sending));
    if (sent.failure)
        call->outcome.fail(sent.failure);
    else
        call->outcome.succeed(*sent.value);
}

void CallerCommands::quit()
{
    quitting_ = true;
    // Taken first: each answer resumes its caller, which leaves the list.
    const std::vector<std::shared_ptr<Call>> waiting = std::exchange(calls_, {});
    for (const std::shared_ptr<Call> &call : waiting) {
        call->quit = true;
        call->outcome.fail(std::make_exception_ptr(call->sent ? quitBeforeTheAnswer() : quitBeforeSending()));
    }
}

} // namespace tw
