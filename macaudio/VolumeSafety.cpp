/*
 * Keeps a receiver's volume at or below an allowed level around the start of streaming.
 * settleVolume does the strict part: it reads and corrects in a loop, and its errors end the
 * attempt. guardVolume and restoreSafeLevel make one pass each and swallow the control's errors.
 * The report that settleVolume returns feeds settleNote and settleLogLine.
 */
#include "macaudio/VolumeSafety.h"

#include "macaudio/VolumeSafetyError.h"
#include "platform/Cancelled.h"

#include <QStringList>

#include <algorithm>

namespace tw {
namespace {

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

QCoro::Task<ReceiverLevel> confirmLevel(std::shared_ptr<ReceiverVolumeControl> control)
{
    try {
        co_return co_await control->readLevel();
    } catch (const VolumeSafetyError &) {
        // Wrapping it again would put one full sentence inside another.
        throw; // already says that the volume could not be confirmed
    } catch (const std::exception &error) {
        throw VolumeSafetyError::couldNotRead(describe(error));
    }
}

qint64 allowedLevel(std::optional<qint64> capRaw, qint64 snapshotVolume)
{
    // A cap of 60 with a snapshot of 45 gives 45, a cap of 30 gives 30, and no cap gives 45.
    return capRaw ? std::min(*capRaw, snapshotVolume) : snapshotVolume;
}

QCoro::Task<SettleReport> settleVolume(std::shared_ptr<ReceiverVolumeControl> control, ReceiverLevel snapshot,
                                       qint64 allowed, SettleTiming timing, SettleEnvironment environment)
{
    SettleReport report;
    report.allowed = allowed;
    report.snapshot = snapshot;
    const auto start = environment.clock();
    // The start counts as the last change, so an untouched receiver must also hold still for the
    // stable time.
    auto lastChange = start;
    for (;;) {
        if (environment.token.isCancelled())
            throw Cancelled();
        const ReceiverLevel reading = co_await confirmLevel(control);
        report.readings.append(reading);
        if (reading.volume > allowed) {
            co_await control->lowerVolume(allowed);
            report.corrections.append({reading.volume, allowed});
            // Taken after the command has finished, so the time it took does not count as
            // stillness.
            lastChange = environment.clock();
        }
        // Mute is only ever put back, never lifted: a receiver that was not muted in the snapshot
        // is left as it is.
        if (snapshot.mute && !reading.mute) {
            co_await control->setMute(true);
            report.remuted = true;
            lastChange = environment.clock();
        }
        const auto now = environment.clock();
        // With the default times, a settle without corrections ends at the first check from 2500
        // ms on. A correction at 2000 ms moves that to 3000 ms, and from 6000 ms on the loop ends
        // even if the receiver has just been corrected.
        if (now - start >= kSettleBound || (now - start >= timing.window && now - lastChange >= timing.stable))
            break;
        if (!co_await environment.sleep(timing.interval, environment.token))
            throw Cancelled();
    }
    // The loop may end right after a correction, so this last reading decides; a volume equal to
    // allowed passes.
    report.final = co_await confirmLevel(control);
    if (report.final->volume > allowed)
        throw VolumeSafetyError::stillTooLoud(report.final->volume, allowed);
    co_return report;
}

QCoro::Task<void> guardVolume(std::shared_ptr<ReceiverVolumeControl> control, qint64 allowed,
                              std::function<void(const QString &)> log)
{
    ReceiverLevel level;
    try {
        level = co_await control->readLevel();
    } catch (...) {
        // Without a reading there is nothing to compare, so the pass ends with no command and no
        // log line.
        co_return;
    }
    if (level.volume <= allowed)
        co_return;
    try {
        co_await control->lowerVolume(allowed);
    } catch (...) {
    }
    if (log)
        log(QStringLiteral("post-start guard lowered %1→%2").arg(level.volume).arg(allowed));
}

QCoro::Task<void> restoreSafeLevel(std::shared_ptr<ReceiverVolumeControl> control, qint64 allowed,
                                   bool snapshotMuted)
{
    ReceiverLevel level;
    try {
        level = co_await control->readLevel();
    } catch (...) {
        co_return;
    }
    if (level.volume > allowed) {
        try {
            co_await control->lowerVolume(allowed);
        } catch (...) {
        }
    }
    // Each command has its own try, so a failed lowering does not keep the mute from being
    // restored.
    if (snapshotMuted && !level.mute) {
        try {
            co_await control->setMute(true);
        } catch (...) {
        }
    }
}

std::optional<QString> settleNote(const SettleReport &report, const QString &receiverName)
{
    // With a snapshot of 50 and 40 allowed, a correction from 50 only enforces the limit, while
    // one from 55 shows that the receiver went up by itself.
    const bool raisedByReceiver
        = std::any_of(report.corrections.begin(), report.corrections.end(),
                      [&](const VolumeCorrection &c) { return c.from > report.snapshot.volume; });
    if (raisedByReceiver || report.remuted)
        return receiverName
            + QStringLiteral(" raised its volume when AirPlay started; Tonewick set it back before any audio played.");
    if (!report.corrections.isEmpty())
        return receiverName
            + QStringLiteral(" was above your Max volume setting, so it was lowered to that limit before audio started.");
    return std::nullopt;
}

QString settleLogLine(const SettleReport &report)
{
    QStringList list;
    // Corrections from 55 and then 50 to 40 are listed as "55→40", "50→40", in the order they were
    // made.
    for (const VolumeCorrection &c : report.corrections)
        list << QStringLiteral("\"%1→%2\"").arg(c.from).arg(c.to);
    return QStringLiteral("settle lowered the receiver before audio (snapshot %1, allowed %2): [%3]")
        .arg(report.snapshot.volume)
        .arg(report.allowed)
        .arg(list.join(QStringLiteral(", ")));
}

} // namespace tw
