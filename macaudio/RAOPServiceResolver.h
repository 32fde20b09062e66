#pragma once
// RAOPServiceResolver: finds the AirPlay service of a receiver by its address. It browses the
// local network for AirPlay (RAOP) services, looks up the IPv4 address and port of each
// candidate, and returns the one whose address is the receiver's.

#include "macaudio/LogAction.h"
#include "macaudio/RAOPEndpoint.h"
#include "platform/UserFacingError.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class MdnsBrowser;

class RAOPServiceResolver {
public:
    // log receives a line for each service found, with its address.
    explicit RAOPServiceResolver(LogAction log);
    ~RAOPServiceResolver();
    RAOPServiceResolver(const RAOPServiceResolver &) = delete;
    RAOPServiceResolver &operator=(const RAOPServiceResolver &) = delete;

    // The AirPlay service at the receiver's address. host: a host name or dotted IPv4 address,
    // optionally with ":port" (ignored); receiverName: the receiver's friendly name, whose
    // services are tried first. Throws ResolveError, or RAOPError network when mDNS is not
    // available. Ends by a match, an mDNS failure or timeoutSeconds, whichever comes first.
    QCoro::Task<RAOPEndpoint> resolve(QString host, std::optional<QString> receiverName, double timeoutSeconds);

    // The host as dotted IPv4 text: unchanged when it is one, else its first IPv4 address;
    // none when it has none. Blocks on the system's resolver.
    static std::optional<QString> resolveIPv4(const QString &host);

    // A failed lookup, with the sentence the user reads.
    class ResolveError : public UserFacingError {
    public:
        enum class Kind { hostUnresolvable, notFound };

        static ResolveError hostUnresolvable(const QString &host);
        static ResolveError notFound(const QString &address);

        Kind kind() const { return kind_; }
        const QString &host() const { return text_; }    // hostUnresolvable: as passed in
        const QString &address() const { return text_; } // notFound: the receiver's IPv4 address

        QString errorDescription() const override;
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

private:
    struct ResolveState;
    void lookUp(std::shared_ptr<ResolveState> state);
    void handleBrowseResults(const std::shared_ptr<ResolveState> &state, const QStringList &names);
    void handleProbe(const std::shared_ptr<ResolveState> &state, const QString &name, const QString &ip, quint16 port);
    void finish(const std::shared_ptr<ResolveState> &state, std::exception_ptr error, std::optional<RAOPEndpoint> endpoint = {});

    LogAction log_;
    std::unique_ptr<MdnsBrowser> queue_; // "tw.raop.resolve": the browse, the lookups, the deadline
    std::vector<std::weak_ptr<ResolveState>> lookups_;
};

} // namespace tw
