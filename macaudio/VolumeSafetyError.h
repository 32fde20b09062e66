#pragma once
// VolumeSafetyError: the two ways the volume check before sending audio can fail, each with
// the sentence the user reads (what()).

#include "platform/UserFacingError.h"

#include <QString>


namespace tw {

class VolumeSafetyError : public UserFacingError {
public:
    enum class Kind { couldNotRead, stillTooLoud };

    // The receiver's volume could not be read; detail is the reason in the reader's words.
    static VolumeSafetyError couldNotRead(const QString &detail);
    // After the settle the receiver still stood above the allowed level.
    static VolumeSafetyError stillTooLoud(qint64 observed, qint64 allowed);

    Kind kind() const { return kind_; }
    const QString &detail() const { return detail_; } // couldNotRead
    qint64 observed() const { return observed_; }      // stillTooLoud
    qint64 allowed() const { return allowed_; }        // stillTooLoud

    friend bool operator==(const VolumeSafetyError &a, const VolumeSafetyError &b)
    {
        return a.kind_ == b.kind_ && a.detail_ == b.detail_ && a.observed_ == b.observed_
            && a.allowed_ == b.allowed_;
    }

private:
    VolumeSafetyError(Kind kind, const QString &text, QString detail, qint64 observed, qint64 allowed);

    Kind kind_;
    QString detail_;
    qint64 observed_ = 0;
    qint64 allowed_ = 0;
};

// The detail of a status reply that lacks the volume or the mute.
inline constexpr auto kVolumeNotReported = "the receiver did not report its volume";

} // namespace tw
