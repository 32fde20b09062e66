/*
 * Builds capture errors through named factories, which fill in the kind, one text and a status
 * that is 0 except for sound server failures. The constructor renders the user's sentence once, so
 * that what() can later hand out a stored UTF-8 string without allocating.
 */
#include "macaudio/CaptureError.h"

namespace tw {

// utf8_ must stay declared last in the class: errorDescription() reads the kind, text and status,
// which have to be initialised before it runs.
CaptureError::CaptureError(Kind kind, QString text, qint32 status)
    : kind_(kind), text_(std::move(text)), status_(status), utf8_(errorDescription().toStdString())
{
}

CaptureError CaptureError::coreAudio(const QString &step, qint32 status) { return {Kind::coreAudio, step, status}; }
CaptureError CaptureError::unsupportedFormat(const QString &detail) { return {Kind::unsupportedFormat, detail, 0}; }
CaptureError CaptureError::requiresNewerMacOS() { return {Kind::requiresNewerMacOS, {}, 0}; }
CaptureError CaptureError::noOutputDevice() { return {Kind::noOutputDevice, {}, 0}; }
CaptureError CaptureError::routingRecordUnwritten(const QString &problem)
{
    return {Kind::routingRecordUnwritten, problem, 0};
}

QString CaptureError::errorDescription() const
{
    // There is no default case, so a compiler can warn when a new Kind lacks its sentence; the
    // empty string below is reached only by a value outside the enum.
    switch (kind_) {
    case Kind::coreAudio:
        return QStringLiteral("Audio capture failed at ") + text_ + QStringLiteral(" (") + QString::number(status_)
            + QStringLiteral("). Check that your desktop's sound server (PulseAudio or PipeWire) is running and "
                             "lets Tonewick record.");
    case Kind::unsupportedFormat:
        return QStringLiteral("Unsupported capture format: ") + text_ + QLatin1Char('.');
    case Kind::requiresNewerMacOS:
        return QStringLiteral("Sending this computer's audio needs a PulseAudio or PipeWire sound server.");
    case Kind::noOutputDevice:
        return QStringLiteral("This computer has no sound output device to capture from.");
    case Kind::routingRecordUnwritten:
        return QStringLiteral("Tonewick could not save what puts the desktop's sound back in place (") + text_
            + QStringLiteral("), so it left every sound where it plays. No computer audio was sent.");
    }
    return {};
}

} // namespace tw
