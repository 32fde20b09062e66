/*
 * Turns one set of store reports into everything the seek row shows, without keeping state.
 * Current Spotify playback comes first, then the receiver's play info; with neither, the times
 * stay blank and the slider rests at 0.
 */
#include "ui/NowPlaying/SeekRowModel.h"

#include <algorithm>
#include <cmath>

namespace tw {

QString playTimeText(std::optional<qint64> seconds)
{
    if (!seconds)
        return QStringLiteral("–:––");
    // Negative times count as zero. 125 gives "2:05" and 3600 gives "60:00".
    const qint64 s = std::max<qint64>(*seconds, 0);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

SeekRowState seekRowState(const SeekInputs &in)
{
    SeekRowState s;
    s.spotifyMode = in.spotifyPresent && in.hasCurrentPlayback;
    const bool hasReason = in.spotifyPresent && in.unavailableReason;
    double sliderMS = 0;
    qint64 durationMS = 0;
    if (s.spotifyMode) {
        durationMS = std::max<qint64>(in.spotifyDurationMS, 0);
        s.duration = durationMS / 1000;
        // A position that is not finite becomes 0, since converting it to an integer would be
        // undefined.
        const double position = std::isfinite(in.spotifyPositionMS) ? std::max(in.spotifyPositionMS, 0.0) : 0.0;
        s.position = qint64(std::trunc(position / 1000.0));
        sliderMS = position;
    } else if (in.showsReceiverPlayInfo) {
        s.duration = std::max<qint64>(in.receiverTotalSeconds.value_or(0), 0);
        s.position = in.receiverPositionSeconds;
        durationMS = s.duration * 1000;
        sliderMS = s.position ? double(*s.position) * 1000.0 : 0.0;
    }
    s.reason = hasReason ? *in.unavailableReason : kSeekUnavailableForSource;
    // The range never collapses, and the clamp below relies on a maximum that is not negative.
    s.sliderMaximum = durationMS >= 2 ? durationMS : 1;
    s.sliderValue = std::clamp<qint64>(qint64(std::trunc(sliderMS)), 0, s.sliderMaximum);
    // Depends on the store and the reason alone, not on spotifyMode.
    s.enabled = in.spotifyPresent && !in.unavailableReason;
    s.elapsed = playTimeText(s.position);
    s.total = playTimeText(s.duration > 0 ? std::optional<qint64>(s.duration) : std::nullopt);
    s.accessibleValue = playTimeText(s.position.value_or(0)) + QStringLiteral(" of ") + s.total;
    s.hint = hasReason ? *in.unavailableReason : kSeekHint;
    s.accessibleDescription = s.accessibleValue + QStringLiteral(". ") + s.hint;
    s.help = hasReason ? *in.unavailableReason : kSeekHelp;
    // A seek's outcome takes precedence over the reason seeking is off.
    if (in.spotifyPresent && in.seekMessage) {
        s.messageKind = SeekRowState::Message::seekMessage;
        s.message = *in.seekMessage;
    } else if (!in.spotifyPresent || in.unavailableReason) {
        s.messageKind = SeekRowState::Message::reason;
        s.message = s.reason;
    }
    return s;
}

} // namespace tw
