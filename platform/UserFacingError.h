#pragma once
// UserFacingError: the base of every error that carries a sentence for the user, and the one
// rule that turns any failure into the text the user reads.

#include <QString>

#include <exception>
#include <string>

namespace tw {

class UserFacingError : public std::exception {
public:
    // The sentence the user reads.
    virtual QString errorDescription() const { return sentence_; }
    // The same sentence in UTF-8.
    const char *what() const noexcept override { return utf8_.c_str(); }

protected:
    // For errors that work out their sentence themselves (they override both members above).
    UserFacingError() = default;
    explicit UserFacingError(const QString &sentence) : sentence_(sentence), utf8_(sentence.toStdString()) {}

private:
    QString sentence_;
    std::string utf8_;
};

// The text the user reads for a failure: a UserFacingError's sentence, another exception's
// what(), or "An unknown error occurred." for anything else (and for no failure at all).
QString errorDescription(const std::exception &error);
QString errorDescription(const std::exception_ptr &error);

} // namespace tw
