#pragma once
// A failure below the receiver protocol: no connection, no answer in time, a body too large,
// a cancelled request. what() is the sentence shown to the user.

#include "platform/UserFacingError.h"

#include <QString>


namespace tw {

class TransportError : public UserFacingError {
public:
    // The first seven mirror the kinds of a bounded request; busy is a request that was never sent.
    enum class Kind { timedOut, cannotConnect, hostNotFound, connectionLost, tooLarge, cancelled, other, busy };

    TransportError(Kind kind, const QString &description) : UserFacingError(description), kind_(kind) {}

    static TransportError timedOut() { return {Kind::timedOut, QStringLiteral("The request timed out.")}; }
    // A request that found no turn on the wire in time; it was not sent.
    static TransportError busy()
    {
        return {Kind::busy, QStringLiteral("The receiver is busy, so the request was not sent.")};
    }
    static TransportError tooLarge()
    {
        return {Kind::tooLarge, QStringLiteral("The reply was larger than allowed.")};
    }

    Kind kind() const { return kind_; }
    // No answer came: no connection, none in time, or the connection ended before the reply.
    bool isNoAnswer() const
    {
        return kind_ == Kind::timedOut || kind_ == Kind::cannotConnect || kind_ == Kind::hostNotFound
            || kind_ == Kind::connectionLost;
    }

private:
    Kind kind_;
};

} // namespace tw
