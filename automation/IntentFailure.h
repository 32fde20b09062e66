#pragma once
// IntentFailure: what a failed intent tells the person or program that ran it — the error's
// name, its sentence (the one user-facing text of any failure) and the API error's code.

#include <QString>

#include <exception>

namespace tw {

struct IntentFailure {
    QString name;     // "NotReady", "AboveCap", "OutOfRange", the API code in camel case, or "Failed"
    QString sentence; // what the user reads
    QString code;     // the API error's code ("read_only", ...); empty for other errors
};

// Describes the error held by `error` (which must not be null).
IntentFailure describeIntentFailure(std::exception_ptr error);

} // namespace tw
