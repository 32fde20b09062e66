/*
 * Builds the two volume errors, each with its finished sentence for the user and the raw values
 * behind it.
 */
#include "macaudio/VolumeSafetyError.h"

namespace tw {

VolumeSafetyError::VolumeSafetyError(Kind kind, const QString &text, QString detail, qint64 observed,
                                     qint64 allowed)
    : UserFacingError(text), kind_(kind), detail_(std::move(detail)), observed_(observed),
      allowed_(allowed)
{
}

VolumeSafetyError VolumeSafetyError::couldNotRead(const QString &detail)
{
    // The reason goes into the sentence and is also kept by itself; the two levels stay 0, as none
    // was read.
    return {Kind::couldNotRead,
            QStringLiteral("Could not confirm the receiver's volume before sending audio (%1). Nothing was sent.")
                .arg(detail),
            detail, 0, 0};
}

VolumeSafetyError VolumeSafetyError::stillTooLoud(qint64 observed, qint64 allowed)
{
    // Here the levels carry the facts and the detail stays empty.
    return {Kind::stillTooLoud,
            QStringLiteral("The receiver raised its volume to %1 and did not come back to %2. No audio was sent.")
                .arg(observed)
                .arg(allowed),
            QString(), observed, allowed};
}

} // namespace tw
