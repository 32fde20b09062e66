/*
 * Builds the errors of a session and words them for the user. The named factories fill one shared
 * text slot whose meaning depends on the kind, such as a message or an RTSP method, and
 * errorDescription() picks the sentence from kind and status. Only refused() takes a status; the
 * others pass 0.
 */
#include "macaudio/RAOPError.h"

namespace tw {

// utf8_ is declared last, so errorDescription() runs here with kind, text and status already set;
// moving it up in the class would read them unset.
RAOPError::RAOPError(Kind kind, QString text, int status)
    : kind_(kind), text_(std::move(text)), status_(status), utf8_(errorDescription().toStdString())
{
}

RAOPError RAOPError::network(const QString &message) { return {Kind::network, message, 0}; }
RAOPError RAOPError::refused(const QString &step, int status) { return {Kind::refused, step, status}; }
RAOPError RAOPError::timeout(const QString &what) { return {Kind::timeout, what, 0}; }
RAOPError RAOPError::protocolError(const QString &message) { return {Kind::protocolError, message, 0}; }
RAOPError RAOPError::closedByReceiver() { return {Kind::closedByReceiver, {}, 0}; }

QString RAOPError::errorDescription() const
{
    switch (kind_) {
    case Kind::network:
        return QStringLiteral("Network error: ") + text_;
    case Kind::refused:
        if (status_ == 403)
            return QStringLiteral("The receiver refused AirPlay at ") + text_
                + QStringLiteral(" (403). It may require pairing or a password, which Tonewick does not bypass.");
        // For step SETUP this reads: The receiver is busy with another AirPlay source (SETUP 453).
        if (status_ == 453)
            return QStringLiteral("The receiver is busy with another AirPlay source (") + text_
                + QStringLiteral(" 453).");
        return QStringLiteral("The receiver refused AirPlay at ") + text_ + QStringLiteral(" (")
            + QString::number(status_) + QStringLiteral(").");
    case Kind::timeout:
        return QStringLiteral("The receiver did not answer ") + text_ + QStringLiteral(" in time.");
    case Kind::protocolError:
        return QStringLiteral("Unexpected AirPlay reply: ") + text_;
    case Kind::closedByReceiver:
        return QStringLiteral("The receiver ended the AirPlay session (another source may have taken over).");
    }
    return {};
}

} // namespace tw
