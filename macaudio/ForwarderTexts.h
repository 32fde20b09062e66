/*
 * Builds the forwarder's progress texts, stop notes and activity reason, putting the receiver's
 * name into those that need one. MacAudioForwarder uses them as the text of its preparing state
 * and as the note passed to stop().
 */
#pragma once
// The sentences the forwarder shows, in one place.

#include <QString>

namespace tw::forwarderText {

inline QString checkingVolume(const QString &name) { return QStringLiteral("Checking %1's volume").arg(name); }
inline QString findingService(const QString &name) { return QStringLiteral("Finding %1's AirPlay service").arg(name); }
inline QString connecting(const QString &name) { return QStringLiteral("Connecting to %1").arg(name); }
inline QString holdingAudio(const QString &name)
{
    return QStringLiteral("Holding audio until %1's volume is confirmed").arg(name);
}
inline QString notReconnected(const QString &name)
{
    return QStringLiteral("Not reconnected: %1 switched to another input.").arg(name);
}
inline QString switchedInput(const QString &who) { return QStringLiteral("Stopped: %1 switched to another input.").arg(who); }
inline QString switchedOff(const QString &who) { return QStringLiteral("Stopped: %1 was switched off.").arg(who); }
inline QString notResumed(const QString &name)
{
    return QStringLiteral("Not resumed after sleep: %1 is no longer on AirPlay.").arg(name);
}
inline QString pausedForSleep() { return QStringLiteral("Paused while the computer slept."); }
// Handed to the SleepInhibitor as its reason for delaying sleep.
inline QString activityReason() { return QStringLiteral("Sending this computer's audio over AirPlay"); }
// Who a receiver-change note names when no receiver name is held.
inline QString unnamedReceiver() { return QStringLiteral("The receiver"); }

} // namespace tw::forwarderText
