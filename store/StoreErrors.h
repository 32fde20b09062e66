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
};

// A connect whose transport was replaced while it ran: its result belongs to nobody.
class SupersededError : public std::runtime_error {
public:
    SupersededError() : std::runtime_error("superseded by a newer connection") {}
};

// Whether an error is a SupersededError (work that belongs to an older connection).
bool isSuperseded(const std::exception_ptr &error);

} // namespace tw
