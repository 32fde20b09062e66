#pragma once
// CallerCommands: the receiver commands that callers of the local API and of the automation
// interface wait for, each with whether it has been written to the receiver yet. At quit every
// caller still waiting is answered at once, told whether its command was sent; a command that
// had not left by then never does, nor does any command asked for afterwards. Main thread only.

#include "platform/SharedOutcome.h"
#include "receiver/YXCCommand.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class APIError;
class ReceiverTransport;

// The answer of a command that does not leave because Tonewick is quitting (503 "quitting").
APIError quittingRefusal();

class CallerCommands {
public:
    // Sends the command through the transport (capped as its write gate caps it) and answers
    // it as it left, or throws its failure; at quit, throws the quit's answer instead. A command
    // that has not left by its deadline (by default the wait of a turn from now, whatever it
    // waited for: the device check, its setting's turn, a place on the wire) never does: its
    // caller hears at that moment that the receiver was busy and it was not sent.
    QCoro::Task<YXCCommand> send(std::shared_ptr<ReceiverTransport> transport, YXCCommand command,
                                 std::optional<std::chrono::steady_clock::time_point> leaveBy = std::nullopt);

    // Answers every caller still waiting (APIError 503 "quitting": sent, or not sent) and
    // refuses every command from now on. Idempotent.
    void quit();

private:
    struct Call {
        SharedOutcome<YXCCommand> outcome;
        bool sent = false;
        bool quit = false;
        bool late = false; // past its deadline unsent: it stays so
    };
    static QCoro::Task<void> settle(std::shared_ptr<Call> call, QCoro::Task<YXCCommand> sending);

    std::vector<std::shared_ptr<Call>> calls_;
    bool quitting_ = false;
};

} // namespace tw
