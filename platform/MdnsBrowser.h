#pragma once
// MdnsBrowser: a DNS-SD browse of one service type through the avahi daemon on the system bus
// (DBUS_SYSTEM_BUS_ADDRESS is honoured), on an event thread of its own. Every handler, and
// every job posted to it, runs on that one thread, one at a time.

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <thread>

struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiServiceBrowser;

namespace tw {

class MdnsBrowser {
public:
    // The names of every service the browse currently sees, each once, oldest first: first
    // all that the daemon already knew at once, then again at every change.
    using ResultsHandler = std::function<void(const QStringList &names)>;
    // The daemon is missing or gone, or the browse failed: avahi's error text.
    using FailureHandler = std::function<void(const QString &error)>;
    // A service's IPv4 address (dotted) and port.
    using ResolvedHandler = std::function<void(const QString &ipv4, quint16 port)>;

    // Starts the event thread, named threadName (at most 15 characters).
    explicit MdnsBrowser(const char *threadName);
    // Stops the event thread and frees the browse. Never call it on that thread.
    ~MdnsBrowser();
    MdnsBrowser(const MdnsBrowser &) = delete;
    MdnsBrowser &operator=(const MdnsBrowser &) = delete;

    // Stops the event thread, after the handler or job under way (if any) has ended; nothing
    // runs on it afterwards. Never call it on that thread.
    void stop();

    // Runs job on the event thread after delay. False when the thread is not running.
    bool post(std::function<void()> job, std::chrono::milliseconds delay = {});

    // The rest run on the event thread only.

    // Connects to the daemon and browses type (such as "_raop._tcp") in domain ("local.").
    // A failure to connect is reported through failed at once.
    void browse(const QString &type, const QString &domain, ResultsHandler results, FailureHandler failed);
    // Looks up the IPv4 address and port of a service that the browse found. A service that
    // cannot be resolved is never reported.
    void resolveService(const QString &name, ResolvedHandler resolved);
    // Ends the browse: no more results or failures. Lookups under way go on.
    void cancelBrowse();

private:
    struct Job;
    struct Lookup;
    struct Found;
    struct Callbacks; // avahi's callbacks, which reach the members below
    friend struct Callbacks;

    void reportFailure(const QString &error);
    void reportResults();

    AvahiThreadedPoll *poll_ = nullptr;
    bool running_ = false;
    std::atomic<std::thread::id> loopThread_{};
    std::list<std::unique_ptr<Job>> jobs_;
    AvahiClient *client_ = nullptr;
    AvahiServiceBrowser *browser_ = nullptr;
    QByteArray type_;
    QByteArray domain_;
    ResultsHandler results_;
    FailureHandler failed_;
    std::list<Found> found_;
    bool firstBatchDone_ = false;
    std::list<std::unique_ptr<Lookup>> lookups_;
};

} // namespace tw
