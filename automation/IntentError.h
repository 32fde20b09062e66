#pragma once
// IntentError: the intents' own failures (a volume that is no number, above the cap, below the
// receiver's range, application still starting) with the sentences the user sees.

#include "platform/UserFacingError.h"

#include <QString>

#include <exception>
#include <string>

namespace tw {

// A dB value on the 0.5 dB grid (halves away from zero); a value that rounds to zero is 0.0,
// without a sign.
double snapToHalfDb(double db);
// A dB value printed like "%.1f", locale-independent, keeping "-0.0".
QString formatOneDecimal(double db);
// A dB value snapped to the 0.5 dB grid, then printed like "%.1f" (the readouts of the views).
QString formatIntentDb(double db);
// A dB number in an intent's sentence, a success's and a failure's alike: one decimal, as long
// as that text stands for the very number the sentence is about (a value on the 0.5 dB grid
// always does); else its shortest exact form, so a cap off the grid is never shown as the
// value it refuses. A zero has no sign.
QString sentenceDb(double db);

class IntentError : public UserFacingError {
public:
    enum class Kind { notANumber, aboveCap, outOfRange, notReady };

    static IntentError notANumber() { return {Kind::notANumber, 0, 0}; }
    static IntentError aboveCap(double value, double cap) { return {Kind::aboveCap, value, cap}; }
    static IntentError outOfRange(double value) { return {Kind::outOfRange, value, 0}; }
    static IntentError notReady() { return {Kind::notReady, 0, 0}; }

    Kind kind() const { return kind_; }
    double value() const { return value_; }
    double cap() const { return cap_; }

    // The sentence shown when an intent fails; built afresh on each call.
    QString sentence() const;
    QString errorDescription() const override { return sentence(); }
    // The case name, as error names outside the process spell it ("AboveCap", ...).
    QString name() const;

    const char *what() const noexcept override;

private:
    IntentError(Kind kind, double value, double cap) : kind_(kind), value_(value), cap_(cap) {}

    Kind kind_;
    double value_;
    double cap_;
    mutable std::string what_;
};

} // namespace tw
