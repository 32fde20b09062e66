#pragma once
// Errors the receiver store raises itself, and the user-facing text of any error it meets.

#include <QString>

#include <exception>
#include <stdexcept>

namespace tw {

// An error with a sentence for the user (the saved address answering as another receiver).
class ReceiverStoreError : public std::runtime_error {
public:
    explicit ReceiverStoreError(const QString &description)
        : std::runtime_error(description.toStdString()), description_(description)
    {
    }
    const QString &description() const { return description_; }

    // The saved address answered with another device id.
    static ReceiverStoreError deviceMismatch()
    {
        return ReceiverStoreError(QStringLiteral("The saved address belongs to another receiver."));
    }

private:
    QString description_;
};

// A connect whose transport was replaced while it ran: its result belongs to nobody.
class SupersededError : public std::runtime_error {
public:
    SupersededError() : std::runtime_error("superseded by a newer connection") {}
};

// Whether an error is a SupersededError (work that belongs to an older connection).
bool isSuperseded(const std::exception_ptr &error);

// The sentence shown for an error: a receiver error's own sentence, else its text.
QString errorDescription(const std::exception &error);
QString errorDescription(const std::exception_ptr &error);

} // namespace tw
