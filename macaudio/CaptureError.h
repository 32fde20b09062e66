#pragma once
// CaptureError: why the desktop's sound could not be captured, with the sentence the user reads.

#include "platform/UserFacingError.h"

#include <QString>

#include <exception>
#include <string>

namespace tw {

class CaptureError : public UserFacingError {
public:
    enum class Kind { coreAudio, unsupportedFormat, requiresNewerMacOS, noOutputDevice, routingRecordUnwritten };

    // The sound server failed at step with status.
    static CaptureError coreAudio(const QString &step, qint32 status);
    static CaptureError unsupportedFormat(const QString &detail);
    static CaptureError requiresNewerMacOS();
    static CaptureError noOutputDevice();
    // The record that undoes the routing could not be written; problem: its path and the reason.
    static CaptureError routingRecordUnwritten(const QString &problem);

    Kind kind() const { return kind_; }
    const QString &step() const { return text_; }   // coreAudio
    const QString &detail() const { return text_; } // unsupportedFormat, routingRecordUnwritten
    qint32 status() const { return status_; }       // coreAudio

    QString errorDescription() const override;
    const char *what() const noexcept override { return utf8_.c_str(); }

    friend bool operator==(const CaptureError &a, const CaptureError &b)
    {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.status_ == b.status_;
    }

private:
    CaptureError(Kind kind, QString text, qint32 status);

    Kind kind_;
    QString text_;
    qint32 status_ = 0;
    std::string utf8_;
};

} // namespace tw
