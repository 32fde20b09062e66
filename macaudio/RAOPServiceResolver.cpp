#include "macaudio/RAOPServiceResolver.h"

#include "macaudio/RAOPError.h"
#include "platform/HostLookup.h"
#include "platform/MdnsBrowser.h"
#include "receiver/ReceiverHost.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <cmath>
#include <mutex>
#include <set>

namespace tw {
namespace {

constexpr char kServiceType[] = "_raop._tcp";
constexpr char kDomain[] = "local.";
constexpr char kQueueName[] = "tw.raop.resolve";

// How a lookup ended, handed from the resolver's queue to the waiting caller.
struct Outcome {
    std::optional<RAOPEndpoint> endpoint;
    std::exception_ptr error;
};

} // namespace

// One lookup, shared by all its handlers.
struct RAOPServiceResolver::ResolveState {
    std::mutex lock;
    std::optional<QPromise<Outcome>> cont; // taken out once, by whichever handler finishes first
    std::set<QString> probed;              // names already looked up in this lookup
    // Set before the lookup starts, read on the queue only.
    QString host;
    std::optional<QString> receiverName;
    double timeoutSeconds = 0;
    QString target; // the receiver's IPv4 address
};

RAOPServiceResolver::RAOPServiceResolver(LogAction log)
    : log_(std::move(log)), queue_(std::make_unique<MdnsBrowser>(kQueueName))
{
}

RAOPServiceResolver::~RAOPServiceResolver()
{
    queue_->stop(); // waits for a handler under way; none runs after this
    for (const std::weak_ptr<ResolveState> &weak : lookups_)
        if (const std::shared_ptr<ResolveState> state = weak.lock())
            finish(state, std::make_exception_ptr(RAOPError::network(QStringLiteral("Bonjour: the lookup was abandoned"))));
}

std::optional<QString> RAOPServiceResolver::resolveIPv4(const QString &host)
{
    return lookUpIPv4(host);
}

QCoro::Task<RAOPEndpoint> RAOPServiceResolver::resolve(QString host, std::optional<QString> receiverName,
                                                       double timeoutSeconds)
{
    auto state = std::make_shared<ResolveState>();
    state->host = host;
    state->receiverName = receiverName;
    state->timeoutSeconds = timeoutSeconds;
    state->cont.emplace();
    QFuture<Outcome> answer = state->cont->future();
    state->cont->start();
    std::erase_if(lookups_, [](const std::weak_ptr<ResolveState> &weak) { return weak.expired(); });
    lookups_.push_back(state);
    if (!queue_->post([this, state] { lookUp(state); }))
        finish(state, std::make_exception_ptr(RAOPError::network(QStringLiteral("Bonjour: the lookup could not start"))));
    state.reset(); // the queue's handlers keep it while they may need it
    // Not cancellable: it ends by a match, an mDNS failure or the deadline.
    const Outcome outcome = co_await answer;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return *outcome.endpoint;
}

// On the queue: the receiver's address first (the system's resolver may take a while), then
// the browse and the deadline.
void RAOPServiceResolver::lookUp(std::shared_ptr<ResolveState> state)
{
    const std::optional<QString> target = resolveIPv4(receiverHostName(state->host));
    if (!target) {
        finish(state, std::make_exception_ptr(ResolveError::hostUnresolvable(state->host)));
        return;
    }
    state->target = *target;
    queue_->browse(
        QLatin1String(kServiceType), QLatin1String(kDomain),
        [this, state](const QStringList &names) { handleBrowseResults(state, names); },
        [this, state](const QString &error) {
            finish(state, std::make_exception_ptr(RAOPError::network(QStringLiteral("Bonjour: ") + error)));
        });
    const double seconds = std::isfinite(state->timeoutSeconds) ? std::max(0.0, state->timeoutSeconds) : 0.0;
    queue_->post(
        [this, state] { finish(state, std::make_exception_ptr(ResolveError::notFound(state->target))); },
        std::chrono::milliseconds(std::llround(std::min(seconds, 86400.0) * 1000)));
}

void RAOPServiceResolver::handleBrowseResults(const std::shared_ptr<ResolveState> &state, const QStringList &names)
{
    // AirPlay service names end with "@" and the device's name: the receiver's own come first.
    QStringList candidates = names;
    if (state->receiverName) {
        const QString suffix = QLatin1Char('@') + *state->receiverName;
        QStringList preferred;
        for (const QString &name : names)
            if (name.endsWith(suffix))
                preferred.append(name);
        if (!preferred.isEmpty())
            candidates = preferred;
    }
    for (const QString &name : candidates) {
        {
            std::lock_guard guard(state->lock);
            if (!state->probed.insert(name).second)
                continue; // each name once per lookup, even if it went and came back
        }
        queue_->resolveService(name, [this, state, name](const QString &ip, quint16 port) {
            handleProbe(state, name, ip, port);
        });
    }
}

void RAOPServiceResolver::handleProbe(const std::shared_ptr<ResolveState> &state, const QString &name,
                                      const QString &ip, quint16 port)
{
    const QString address = ip.section(QLatin1Char('%'), 0, 0);
    if (log_)
        log_(QStringLiteral("RAOP service ") + name + QStringLiteral(" \u2192 ") + address + QLatin1Char(':')
             + QString::number(port));
    if (address == state->target)
        finish(state, nullptr, RAOPEndpoint{address, port, name});
}

void RAOPServiceResolver::finish(const std::shared_ptr<ResolveState> &state, std::exception_ptr error,
                                 std::optional<RAOPEndpoint> endpoint)
{
    std::optional<QPromise<Outcome>> cont;
    {
        std::lock_guard guard(state->lock);
        cont.swap(state->cont);
    }
    if (!cont)
        return; // the lookup has already ended
    if (queue_)
        queue_->cancelBrowse();
    cont->addResult(Outcome{std::move(endpoint), std::move(error)});
    cont->finish();
}

RAOPServiceResolver::ResolveError::ResolveError(Kind kind, QString text)
    : kind_(kind), text_(std::move(text)), utf8_(errorDescription().toStdString())
{
}

RAOPServiceResolver::ResolveError RAOPServiceResolver::ResolveError::hostUnresolvable(const QString &host)
{
    return {Kind::hostUnresolvable, host};
}

RAOPServiceResolver::ResolveError RAOPServiceResolver::ResolveError::notFound(const QString &address)
{
    return {Kind::notFound, address};
}

QString RAOPServiceResolver::ResolveError::errorDescription() const
{
    switch (kind_) {
    case Kind::hostUnresolvable:
        return QStringLiteral("Could not resolve the receiver's address (") + text_ + QStringLiteral(").");
    case Kind::notFound:
        return QStringLiteral("No AirPlay service was found at the receiver's address (") + text_
            + QStringLiteral("). Check that AirPlay is enabled on the receiver.");
    }
    return {};
}

} // namespace tw
