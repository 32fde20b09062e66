#pragma once
// Errors the receiver store raises itself.

#include "platform/UserFacingError.h"

#include <QString>

#include <exception>
#include <stdexcept>

namespace tw {

// An error with a sentence for the user (the saved address answering as another receiver).
class ReceiverStoreError : public UserFacingError {
public:
    explicit ReceiverStoreError(const QString &description) : UserFacingError(description) {}

    // The saved address answered with another device id.
    static ReceiverStoreError deviceMismatch()
    {
        return ReceiverStoreError(QStringLiteral("The saved address belongs to another receiver."));
    }
    // A request that waited for the device check of its link, which did not answer in time.
    static ReceiverStoreError deviceUnconfirmed()
    {
        return ReceiverStoreError(
            QStringLiteral("The receiver did not say who it is in time, so the request was not sent."));
    }
    // A request made for a link that was replaced (or lost) before it could leave.
    static ReceiverStoreError linkChanged()
    {
        return ReceiverStoreError(QStringLiteral("The connection to the receiver changed, so the request was not sent."));
    }
    // A request that waited while the receiver stopped answering another one: it was kept back
    // until the receiver there has said who it is again.
    static ReceiverStoreError linkLost()
    {
        return ReceiverStoreError(QStringLiteral("The receiver stopped answering, so the request was not sent."));
    }
    // A request kept back for a failure of another request (the device check's): that failure's
    // sentence, and that this one was not sent.
    static ReceiverStoreError notSent(const QString &why)
    {
        return ReceiverStoreError(why + QStringLiteral(" The request was not sent."));
    }
};

// A connect whose transport was replaced while it ran: its result belongs to nobody.
class SupersededError : public std::runtime_error {
public:
    SupersededError() : std::runtime_error("superseded by a newer connection") {}
};

// Whether an error is a SupersededError (work that belongs to an older connection).
bool isSuperseded(const std::exception_ptr &error);

// Whether a request's failure says the link to the receiver is lost: no connection, no answer
// in time, a reply cut off, or an HTTP error. Whatever answers there next is checked again
// before anything else reaches it. A request that never got its turn, a reply that the
// receiver's protocol refuses and our own refusals say nothing about the link.
bool isLinkFailure(const std::exception_ptr &error);

// Whether a request was never sent because the receiver was busy with others.
bool isBusy(const std::exception_ptr &error);

// What a command hears that was kept back by the failure of another request it waited for (a
// read it needed): that it was not sent. A turn not found in time stays the receiver being
// busy, a request without an answer is the receiver that stopped answering, any other failure
// is named; our own refusals and anything else pass unchanged.
std::exception_ptr keptBackBy(const std::exception_ptr &failure);

} // namespace tw
