#pragma once
// RAOPError: why an AirPlay session could not start or ended, with the sentence the user reads.
// The forwarder reconnects on network and timeout only.

#include "platform/UserFacingError.h"

#include <QString>

#include <exception>
#include <string>

namespace tw {

class RAOPError : public UserFacingError {
public:
    enum class Kind { network, refused, timeout, protocolError, closedByReceiver };

    static RAOPError network(const QString &message);
    static RAOPError refused(const QString &step, int status);
    static RAOPError timeout(const QString &what);
    static RAOPError protocolError(const QString &message);
    static RAOPError closedByReceiver();

    Kind kind() const { return kind_; }
    const QString &message() const { return text_; } // network, protocolError
    const QString &step() const { return text_; }    // refused: the RTSP method
    const QString &timeoutWhat() const { return text_; } // timeout: what went unanswered
    int status() const { return status_; }           // refused

    // The sentence shown to the user; what() holds it in UTF-8.
    QString errorDescription() const override;
    const char *what() const noexcept override { return utf8_.c_str(); }

    friend bool operator==(const RAOPError &a, const RAOPError &b)
    {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.status_ == b.status_;
    }

private:
    RAOPError(Kind kind, QString text, int status);

    Kind kind_;
    QString text_;
    int status_ = 0;
    std::string utf8_;
};

} // namespace tw
