#pragma once
// The failure of a receiver request, with the sentence the user reads for it.

#include "platform/UserFacingError.h"

#include <QString>

#include <exception>
#include <string>

namespace tw {

class YXCError : public UserFacingError {
public:
    enum class Kind { invalidHost, readOnlyBlocked, http, unreadable, responseCode };

    static YXCError invalidHost(const QString &host);
    static YXCError readOnlyBlocked(const QString &path);
    static YXCError http(int status);
    static YXCError unreadable(const QString &path, const QString &message);
    static YXCError responseCode(qint64 code, const QString &path);

    Kind kind() const { return kind_; }
    const QString &host() const { return text_; }      // invalidHost
    const QString &path() const { return text_; }      // readOnlyBlocked, unreadable, responseCode
    const QString &message() const { return message_; } // unreadable
    int status() const { return static_cast<int>(number_); } // http
    qint64 code() const { return number_; }             // responseCode

    // The sentence shown to the user.
    QString errorDescription() const override;
    const char *what() const noexcept override { return what_.c_str(); }

    friend bool operator==(const YXCError &a, const YXCError &b)
    {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.message_ == b.message_
            && a.number_ == b.number_;
    }

private:
    YXCError(Kind kind, QString text, QString message, qint64 number);

    Kind kind_;
    QString text_;
    QString message_;
    qint64 number_ = 0;
    std::string what_;
};

} // namespace tw
