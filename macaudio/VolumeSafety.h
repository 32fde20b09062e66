#pragma once
// The volume safety of a sending session: the allowed level, the settle that holds audio back
// until the receiver's volume is confirmed at or below it, the guard of the first seconds of
// streaming, the restore after a failed attempt, and the note and log lines they leave.

#include "macaudio/ReceiverVolumeControl.h"
#include "macaudio/SettleReport.h"
#include "platform/CancelToken.h"
#include "platform/Sleep.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tw {

// However much the receiver keeps moving, the settle loop ends this long after it began.
inline constexpr std::chrono::milliseconds kSettleBound{6000};

// The three adjustable times of the settle.
struct SettleTiming {
    std::chrono::milliseconds window{2500};  // shortest settle
    std::chrono::milliseconds stable{1000};  // time without a correction that ends it
    std::chrono::milliseconds interval{200}; // between two readings
};

// What a settle needs beside the receiver: the monotonic clock, the sleep and the token that
// ends it (a cancelled settle throws Cancelled).
struct SettleEnvironment {
    SteadyClock clock;
    SleepFunction sleep;
    CancelToken token;
};

// Audio starts no louder than the receiver was, and no louder than the user's maximum.
qint64 allowedLevel(std::optional<qint64> capRaw, qint64 snapshotVolume);

// Reads the level; any failure becomes VolumeSafetyError::couldNotRead with the failure's own
// sentence (a couldNotRead of the control itself passes unchanged).
QCoro::Task<ReceiverLevel> confirmLevel(std::shared_ptr<ReceiverVolumeControl> control);

// Reads, lowers and re-mutes the receiver until it holds still at or below allowed, then reads
// it once more. Throws VolumeSafetyError (couldNotRead, stillTooLoud), the control's own errors
// from lowering or muting, or Cancelled.
QCoro::Task<SettleReport> settleVolume(std::shared_ptr<ReceiverVolumeControl> control, ReceiverLevel snapshot,
                                       qint64 allowed, SettleTiming timing, SettleEnvironment environment);

// One pass of the guard after streaming began: lowers a receiver found above allowed and logs
// it. Never fails.
QCoro::Task<void> guardVolume(std::shared_ptr<ReceiverVolumeControl> control, qint64 allowed,
                              std::function<void(const QString &)> log);

// After a failed attempt: brings the receiver back to allowed and to its muted state when the
// snapshot was muted. Never fails.
QCoro::Task<void> restoreSafeLevel(std::shared_ptr<ReceiverVolumeControl> control, qint64 allowed,
                                   bool snapshotMuted);

// The remark shown once audio flows after this settle; absent when it changed nothing.
std::optional<QString> settleNote(const SettleReport &report, const QString &receiverName);

// The log line of a settle that corrected the receiver.
QString settleLogLine(const SettleReport &report);

} // namespace tw
