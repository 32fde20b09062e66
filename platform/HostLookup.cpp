#include "platform/HostLookup.h"

#include "platform/ThreadName.h"

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <QCoroFuture>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tw {
namespace {

// Look-ups at once; more wait for a thread. A thread with nothing to do for a while ends.
constexpr int kMaxLookupThreads = 8;
constexpr std::chrono::seconds kIdleThreadEnd{10};

class LookupRelay;

// Where a look-up's answer goes: cleared when the relay goes, under the threads' lock.
struct AnswerLink {
    LookupRelay *relay = nullptr;
};

struct LookupJob {
    QString host;
    std::shared_ptr<AnswerLink> link;
};

// The look-up threads: detached, never joined. The object is never destroyed, so a thread
// still inside the resolver when the process ends finds it intact.
class LookupThreads {
public:
    static LookupThreads &instance()
    {
        static auto *threads = new LookupThreads;
        return *threads;
    }

    void post(LookupJob job);
    // Hands the addresses to the job's relay, if there still is one.
    void deliver(const LookupJob &job, QList<QHostAddress> addresses);
    // From the application object's end on, nothing is handed over and nothing new starts.
    static void close();
    void forget(AnswerLink &link);

private:
    void work();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<LookupJob> queue_;
    int threads_ = 0;
    int idle_ = 0;
    bool closed_ = false;
    bool closeRegistered_ = false;
};

// Lives on the asking thread as a child of its context; takes the answer there.
class LookupRelay : public QObject {
public:
    LookupRelay(QObject *context, HostAnswer answer, std::shared_ptr<AnswerLink> link)
        : QObject(context), answer_(std::move(answer)), link_(std::move(link))
    {
        link_->relay = this;
    }
    ~LookupRelay() override { LookupThreads::instance().forget(*link_); }

    void take(QList<QHostAddress> addresses)
    {
        HostAnswer answer = std::move(answer_);
        deleteLater();
        if (answer)
            answer(std::move(addresses));
    }

private:
    HostAnswer answer_;
    std::shared_ptr<AnswerLink> link_;
};

void LookupThreads::post(LookupJob job)
{
    std::unique_lock guard(lock_);
    if (closed_)
        return;
    if (!closeRegistered_ && QCoreApplication::instance()) {
        closeRegistered_ = true;
        qAddPostRoutine(&LookupThreads::close);
    }
    queue_.push_back(std::move(job));
    if (idle_ > 0 || threads_ >= kMaxLookupThreads) {
        wake_.notify_one();
        return;
    }
    try {
        std::thread([this] { work(); }).detach();
        ++threads_;
    } catch (const std::system_error &) {
        // No thread now: the look-up waits for one that ends its current look-up, or, with
        // none running, finds nothing.
        if (threads_ == 0) {
            LookupJob failed = std::move(queue_.back());
            queue_.pop_back();
            guard.unlock();
            deliver(failed, {});
        }
    }
}

void LookupThreads::work()
{
    setCurrentThreadName("tw.lookup");
    std::unique_lock guard(lock_);
    for (;;) {
        ++idle_;
        const bool woken = wake_.wait_for(guard, kIdleThreadEnd, [this] { return !queue_.empty(); });
        --idle_;
        if (!woken) {
            --threads_;
            return;
        }
        LookupJob job = std::move(queue_.front());
        queue_.pop_front();
        guard.unlock();
        QList<QHostAddress> addresses = lookUpAddresses(job.host);
        deliver(job, std::move(addresses));
        job = {};
        guard.lock();
    }
}

void LookupThreads::deliver(const LookupJob &job, QList<QHostAddress> addresses)
{
    std::lock_guard guard(lock_);
    if (closed_ || !job.link->relay)
        return;
    LookupRelay *relay = job.link->relay;
    // The relay cannot go meanwhile (its destructor takes this lock); an event posted to it
    // goes with it.
    QMetaObject::invokeMethod(
        relay, [relay, addresses = std::move(addresses)]() mutable { relay->take(std::move(addresses)); },
        Qt::QueuedConnection);
}

void LookupThreads::close()
{
    LookupThreads &threads = instance();
    std::lock_guard guard(threads.lock_);
    threads.closed_ = true;
    threads.queue_.clear();
}

void LookupThreads::forget(AnswerLink &link)
{
    std::lock_guard guard(lock_);
    link.relay = nullptr;
}

} // namespace

std::optional<QString> lookUpIPv4(const QString &host)
{
    const QByteArray name = host.toUtf8();
    in_addr parsed{};
    if (inet_pton(AF_INET, name.constData(), &parsed) == 1)
        return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *results = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &results) != 0 || !results)
        return std::nullopt;
    std::optional<QString> address;
    if (results->ai_addr && results->ai_addr->sa_family == AF_INET) {
        char text[INET_ADDRSTRLEN];
        const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(results->ai_addr);
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text))
            address = QString::fromLatin1(text);
    }
    freeaddrinfo(results);
    return address;
}

QList<QHostAddress> lookUpAddresses(const QString &host)
{
    if (QHostAddress literal; literal.setAddress(host))
        return {literal};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *results = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &results) != 0)
        return {};
    QList<QHostAddress> addresses;
    for (const addrinfo *result = results; result; result = result->ai_next) {
        if (!result->ai_addr || (result->ai_family != AF_INET && result->ai_family != AF_INET6))
            continue;
        const QHostAddress address(result->ai_addr);
        if (!address.isNull() && !addresses.contains(address))
            addresses.append(address);
    }
    freeaddrinfo(results);
    return addresses;
}

void lookUpAddressesLater(const QString &host, QObject *context, HostAnswer answer)
{
    auto link = std::make_shared<AnswerLink>();
    auto *relay = new LookupRelay(context, std::move(answer), link);
    if (QHostAddress literal; literal.setAddress(host)) {
        QMetaObject::invokeMethod(relay, [relay, literal] { relay->take({literal}); }, Qt::QueuedConnection);
        return;
    }
    LookupThreads::instance().post({host, std::move(link)});
}

QCoro::Task<std::optional<QString>> lookUpIPv4Later(QString host)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, host.toUtf8().constData(), &parsed) == 1)
        co_return host;
    auto promise = std::make_shared<QPromise<QList<QHostAddress>>>();
    QFuture<QList<QHostAddress>> answered = promise->future();
    promise->start();
    // Owned by this frame: should the frame go first, its relay goes with it.
    const std::unique_ptr<QObject> context = std::make_unique<QObject>();
    lookUpAddressesLater(host, context.get(), [promise](QList<QHostAddress> addresses) {
        promise->addResult(std::move(addresses));
        promise->finish();
    });
    co_await qCoro(answered).waitForFinished();
    if (answered.resultCount() == 0)
        co_return std::nullopt;
    for (const QHostAddress &address : answered.result()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            co_return address.toString();
    }
    co_return std::nullopt;
}

} // namespace tw
