/*
 * Browses for mDNS services through Avahi and resolves their names to IPv4 addresses, on Avahi's
 * own loop thread. Work enters through post, which turns a function into a timeout on that loop;
 * browse then creates a client and a browser whose events fill found_ and lead to the results
 * handler. Handlers run on the loop thread. browse, resolveService and cancelBrowse take no lock
 * themselves, so they need to run on the loop, as posted jobs do.
 */
#include "platform/MdnsBrowser.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <pthread.h>

#include <algorithm>

namespace tw {
namespace {

// The daemon's error as the user reads it; a missing daemon names what to start.
QString errorText(int code)
{
    if (code == AVAHI_ERR_NO_DAEMON)
        return QStringLiteral("avahi-daemon is not running");
    return QString::fromUtf8(avahi_strerror(code));
}

} // namespace

// Avahi holds a raw pointer to this as callback data, so the object must stay at one address until
// its timeout is freed.
struct MdnsBrowser::Job {
    MdnsBrowser *owner = nullptr;
    std::function<void()> run;
    AvahiTimeout *timeout = nullptr;
};

struct MdnsBrowser::Lookup {
    MdnsBrowser *owner = nullptr;
    ResolvedHandler resolved;
    AvahiServiceResolver *resolver = nullptr;
};

// One browse result: the same name may be seen on several interfaces and protocols.
struct MdnsBrowser::Found {
    AvahiIfIndex interface;
    AvahiProtocol protocol;
    QString name;
    friend bool operator==(const Found &, const Found &) = default;
};

struct MdnsBrowser::Callbacks {
    static void timeout(AvahiTimeout *, void *userdata)
    {
        auto *job = static_cast<Job *>(userdata);
        MdnsBrowser *self = job->owner;
        // Recorded before the job runs, so that a post made from inside it is recognised as coming
        // from the loop.
        self->loopThread_ = std::this_thread::get_id();
        // Moved out first because the Job is destroyed before its function runs. The function can
        // then post new jobs without this one still being listed.
        const std::function<void()> run = std::move(job->run);
        avahi_threaded_poll_get(self->poll_)->timeout_free(job->timeout);
        self->jobs_.remove_if([job](const std::unique_ptr<Job> &j) { return j.get() == job; });
        run();
    }

    static void client(AvahiClient *client, AvahiClientState state, void *userdata)
    {
        auto *self = static_cast<MdnsBrowser *>(userdata);
        if (state == AVAHI_CLIENT_FAILURE)
            self->reportFailure(errorText(avahi_client_errno(client)));
    }

    static void browse(AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol protocol,
                       AvahiBrowserEvent event, const char *name, const char *, const char *,
                       AvahiLookupResultFlags, void *userdata)
    {
        auto *self = static_cast<MdnsBrowser *>(userdata);
        // Drops events that do not belong to the current browser.
        if (browser != self->browser_)
            return;
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            const Found item{interface, protocol, QString::fromUtf8(name)};
            // Entries are kept per interface and protocol. A name seen on two interfaces gives two
            // entries but is reported once, and it stays reported when one of them goes away.
            if (std::find(self->found_.begin(), self->found_.end(), item) == self->found_.end())
                self->found_.push_back(item);
            if (self->firstBatchDone_)
                self->reportResults();
            break;
        }
        case AVAHI_BROWSER_REMOVE:
            self->found_.remove(Found{interface, protocol, QString::fromUtf8(name)});
            if (self->firstBatchDone_)
                self->reportResults();
            break;
        case AVAHI_BROWSER_FAILURE:
            self->reportFailure(errorText(avahi_client_errno(self->client_)));
            break;
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
        case AVAHI_BROWSER_ALL_FOR_NOW:
            // What the daemon already knew comes as one set; answers from the network follow
            // one by one.
            if (!self->firstBatchDone_) {
                // Set before reporting: a handler that calls cancelBrowse resets the flag, and
                // setting it afterwards would undo that. It also makes the second of these two
                // events do nothing.
                self->firstBatchDone_ = true;
                self->reportResults();
            }
            break;
        }
    }

    static void resolve(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                        const char *, const char *, const char *, const char *, const AvahiAddress *address,
                        uint16_t port, AvahiStringList *, AvahiLookupResultFlags, void *userdata)
    {
        auto *lookup = static_cast<Lookup *>(userdata);
        MdnsBrowser *self = lookup->owner;
        // A lookup answers once: the handler is taken out, then the resolver and its record go,
        // whatever the event was. On failure or a non-IPv4 address the handler is not called, so a
        // caller cannot count on an answer.
        const ResolvedHandler resolved = std::move(lookup->resolved);
        avahi_service_resolver_free(resolver);
        self->lookups_.remove_if([lookup](const std::unique_ptr<Lookup> &l) { return l.get() == lookup; });
        if (event != AVAHI_RESOLVER_FOUND || !address || address->proto != AVAHI_PROTO_INET)
            return;
        char text[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(text, sizeof text, address);
        if (resolved)
            resolved(QString::fromLatin1(text), port);
    }
};

MdnsBrowser::MdnsBrowser(const char *threadName)
{
    poll_ = avahi_threaded_poll_new();
    if (!poll_)
        return;
    running_ = avahi_threaded_poll_start(poll_) == 0;
    const std::string name(threadName);
    // Runs as a job because pthread_self must be the loop thread. Linux allows 15 characters plus
    // the terminator and rejects longer names, hence the cut.
    post([name] { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); });
}

// Must not be called from the loop thread, which Avahi has to join here. Afterwards post returns
// false; a second call does nothing.
void MdnsBrowser::stop()
{
    if (running_)
        avahi_threaded_poll_stop(poll_);
    running_ = false;
}

MdnsBrowser::~MdnsBrowser()
{
    if (!poll_)
        return;
    // The order matters: the loop stops first so that no callback runs during the teardown, the
    // client goes before the poll it uses, and lookups_ and jobs_ go after the Avahi objects that
    // point into them.
    stop();
    // Freeing the client frees its browser and resolvers too.
    if (client_)
        avahi_client_free(client_);
    lookups_.clear();
    avahi_threaded_poll_free(poll_); // frees the pending timeouts
    jobs_.clear();
}

bool MdnsBrowser::post(std::function<void()> job, std::chrono::milliseconds delay)
{
    if (!running_)
        return false;
    // Avahi holds the poll's lock while it runs callbacks, so a job that posts another must not
    // take it again.
    const bool onLoop = std::this_thread::get_id() == loopThread_.load();
    if (!onLoop)
        avahi_threaded_poll_lock(poll_);
    auto owned = std::make_unique<Job>();
    Job *raw = owned.get();
    raw->owner = this;
    raw->run = std::move(job);
    struct timeval when;
    // A negative delay counts as zero: -5 ms runs as soon as the loop gets to it.
    avahi_elapse_time(&when, static_cast<unsigned>(std::max<qint64>(0, delay.count())), 0);
    const AvahiPoll *api = avahi_threaded_poll_get(poll_);
    raw->timeout = api->timeout_new(api, &when, &Callbacks::timeout, raw);
    const bool scheduled = raw->timeout != nullptr;
    // The timeout cannot fire before the job is listed, because the loop is held off until the
    // lock is released. If no timeout was made, the job is destroyed unrun.
    if (scheduled)
        jobs_.push_back(std::move(owned));
    if (!onLoop)
        avahi_threaded_poll_unlock(poll_);
    return scheduled;
}

void MdnsBrowser::browse(const QString &type, const QString &domain, ResultsHandler results, FailureHandler failed)
{
    // A new browse replaces the previous one, with its lookups.
    cancelBrowse();
    // Freeing the client also frees its resolvers, which is why their records can be cleared just
    // below. The handlers of those pending lookups are never called.
    if (client_)
        avahi_client_free(client_);
    client_ = nullptr;
    lookups_.clear();
    type_ = type.toUtf8();
    domain_ = domain.toUtf8();
    // Set before the client is created, since Avahi may already call back during creation.
    results_ = std::move(results);
    failed_ = std::move(failed);
    int error = 0;
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0), &Callbacks::client, this, &error);
    if (!client_) {
        reportFailure(errorText(error));
        return;
    }
    browser_ = avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.constData(),
                                         domain_.constData(), AvahiLookupFlags(0), &Callbacks::browse, this);
    if (!browser_)
        reportFailure(errorText(avahi_client_errno(client_)));
}

void MdnsBrowser::resolveService(const QString &name, ResolvedHandler resolved)
{
    if (!client_)
        return;
    auto lookup = std::make_unique<Lookup>();
    lookup->owner = this;
    lookup->resolved = std::move(resolved);
    lookup->resolver = avahi_service_resolver_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                  name.toUtf8().constData(), type_.constData(),
                                                  domain_.constData(), AVAHI_PROTO_INET, AvahiLookupFlags(0),
                                                  &Callbacks::resolve, lookup.get());
    // Without a resolver the record is dropped here and the handler is not called.
    if (lookup->resolver)
        lookups_.push_back(std::move(lookup));
}

// Leaves the client and the running lookups in place, so names already reported can still be
// resolved.
void MdnsBrowser::cancelBrowse()
{
    if (browser_)
        avahi_service_browser_free(browser_);
    browser_ = nullptr;
    found_.clear();
    firstBatchDone_ = false;
    results_ = nullptr;
    failed_ = nullptr;
}

void MdnsBrowser::reportFailure(const QString &error)
{
    // Calls a copy, because the handler may call cancelBrowse, which clears failed_ while it is
    // still executing.
    if (const FailureHandler failed = failed_)
        failed(error);
}

void MdnsBrowser::reportResults()
{
    QStringList names;
    for (const Found &item : found_)
        if (!names.contains(item.name))
            names.append(item.name);
    if (const ResultsHandler results = results_)
        results(names);
}

} // namespace tw
