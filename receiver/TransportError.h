#pragma once
// A failure below the receiver protocol: no connection, no answer in time, a body too large,
// a cancelled request. what() is the sentence shown to the user.

#include "platform/UserFacingError.h"

#include <QString>


namespace tw {

class TransportError : public UserFacingError {
public:
    // The first seven mirror the kinds of a bounded request; busy is a request that was never
    // sent; unreachable is a connection the network had no way for ("Network unreachable",
    // "Host unreachable"), told apart by the receiver's own client only; unanswered is a command
    // that was written and got no answer in time, which the receiver may still carry out.
    enum class Kind {
        timedOut,
        cannotConnect,
        hostNotFound,
        connectionLost,
        tooLarge,
        cancelled,
        other,
        busy,
        unreachable,
        unanswered
    };

    TransportError(Kind kind, const QString &description) : UserFacingError(description), kind_(kind) {}

    static TransportError timedOut() { return {Kind::timedOut, QStringLiteral("The request timed out.")}; }
    // A request that found no turn on the wire in time; it was not sent.
    static TransportError busy()
    {
        return {Kind::busy, QStringLiteral("The receiver is busy, so the request was not sent.")};
    }
    // A command that was sent and not answered within the bound of a request.
    static TransportError unanswered()
    {
        return {Kind::unanswered,
                QStringLiteral("The receiver did not answer in time; the command was sent and may still take effect.")};
    }
    // A request ended from this side before its answer (the program's end): it says nothing
    // about the receiver.
    static TransportError stopped() { return {Kind::cancelled, QStringLiteral("The request was stopped.")}; }
    static TransportError tooLarge()
    {
        return {Kind::tooLarge, QStringLiteral("The reply was larger than allowed.")};
    }

    Kind kind() const { return kind_; }
    // No answer came: no connection (refused, no way there, no such host), none in time, or
    // the connection ended before the reply. Whatever the request, this is a failed contact.
    bool isNoAnswer() const
    {
        return kind_ == Kind::timedOut || kind_ == Kind::unanswered || kind_ == Kind::cannotConnect
            || kind_ == Kind::unreachable
            || kind_ == Kind::hostNotFound || kind_ == Kind::connectionLost;
    }

private:
    Kind kind_;
};

} // namespace tw
