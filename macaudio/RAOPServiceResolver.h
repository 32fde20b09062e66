#pragma once
// RAOPServiceResolver: finds the AirPlay service of a receiver by its address. For now it
// holds the lookup's error; the lookup itself comes with the live back end.

#include <QString>

#include <exception>
#include <string>

namespace tw {

class RAOPServiceResolver {
public:
    // A failed lookup, with the sentence the user reads.
    class ResolveError : public std::exception {
    public:
        enum class Kind { hostUnresolvable, notFound };

        static ResolveError hostUnresolvable(const QString &host);
        static ResolveError notFound(const QString &address);

        Kind kind() const { return kind_; }
        const QString &host() const { return text_; }    // hostUnresolvable: as passed in
        const QString &address() const { return text_; } // notFound: the receiver's IPv4 address

        QString errorDescription() const;
        const char *what() const noexcept override { return utf8_.c_str(); }

        friend bool operator==(const ResolveError &a, const ResolveError &b)
        {
            return a.kind_ == b.kind_ && a.text_ == b.text_;
        }

    private:
        ResolveError(Kind kind, QString text);

        Kind kind_;
        QString text_;
        std::string utf8_;
    };
};

} // namespace tw
