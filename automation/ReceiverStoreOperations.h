#pragma once
// The receiver-store operations the control adapter builds on: loading the receiver's
// feature and name records when missing, the volume command for a dB value, and the
// send with its read-back.
// Main thread only.

#include "receiver/YXCCommand.h"
#include "receiver/YXCEvent.h"
#include "receiver/Zone.h"

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace tw {

class CallerCommands;
class ReceiverStore;

namespace StoreOperations {

// Fetches getFeatures, then getNameText, each only when the store lacks it; a failure ends
// the load with the transport's own error. Neither waits for nor looks at the connection.
QCoro::Task<void> ensureMetadata(ReceiverStore &store);

// The command that sets the zone to db: the dB form on "actual_volume" zones, else the raw
// step on the zone's grid (rounded half away from zero, clamped); absent without either.
// Throws APIError 400 for a value that is not finite.
std::optional<YXCCommand> volumeCommandForDb(const ReceiverStore &store, Zone zone, double db);

// Sends a command on the store's current transport (whose write gate holds a volume at the
// user's maximum of the moment it is written) as a command a caller waits for, and answers it
// as it left once the receiver has answered it. The read-back, when given, follows on its own
// and never delays the answer (its failure is ignored). With leaveBy, a command not written by
// then is not sent (see CallerCommands::send).
QCoro::Task<YXCCommand> perform(ReceiverStore &store, CallerCommands &calls, YXCCommand command,
                                std::optional<YXCEvent::Refresh> readBack,
                                std::optional<std::chrono::steady_clock::time_point> leaveBy = std::nullopt);

// db × 2, rounded half away from zero; throws APIError 400 for a value that is not finite
// or too large to be a receiver level.
qint64 halfDbSteps(double db);

} // namespace StoreOperations
} // namespace tw
