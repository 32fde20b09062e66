#pragma once
// Helpers for the receiver store's tests: a virtual clock with sleeps that wait for the test
// to let them go, a scripted discovery, and a store wired to a fake receiver on loopback.

#include "receiver/YXCClient.h"
#include "receiver/ReceiverDiscovering.h"
#include "store/AppSettings.h"
#include "store/ReceiverStore.h"
#include "store/SettingsDomain.h"
#include "store/StoreErrors.h"
#include "store/WriteGate.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"

#include <QDir>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace tw::test {

// Monotonic time that moves only when a sleep is let go (by the time it asked for) or when
// the test advances it.
class VirtualTime {
public:
    struct State {
        std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
        double throttleNow = 1000.0;
        int releases = 0; // sleeps the test has let go and nobody took yet
        std::map<Duration, int> releasesFor; // the same, for sleeps of one duration
        bool freeRunning = false; // every sleep ends at once
        std::vector<Duration> requested;
        int waiting = 0;
        std::vector<std::function<void()>> trailing; // scheduled trailing sends
    };

    VirtualTime() : state_(std::make_shared<State>()) {}

    SteadyClock clock() const
    {
        auto s = state_;
        return [s] { return s->now; };
    }
    std::function<double()> throttleClock() const
    {
        auto s = state_;
        return [s] { return s->throttleNow; };
    }
    SleepFunction sleep() const
    {
        auto s = state_;
        return [s](Duration d, CancelToken token) { return sleepOn(s, d, std::move(token)); };
    }

    // Trailing sends of the throttlers wait here until the test fires them.
    ThrottleScheduler throttleScheduler() const
    {
        auto s = state_;
        return [s](double, std::function<void()> fire) { s->trailing.push_back(std::move(fire)); };
    }
    // Moves the throttlers' clock and runs every trailing send scheduled so far.
    void fireTrailing(double afterSeconds = 0.15)
    {
        state_->throttleNow += afterSeconds;
        auto fires = std::move(state_->trailing);
        state_->trailing.clear();
        for (auto &fire : fires)
            fire();
    }
    void advanceThrottle(double seconds) { state_->throttleNow += seconds; }
    size_t trailingCount() const { return state_->trailing.size(); }

    void advance(std::chrono::milliseconds by) { state_->now += by; }
    // Lets n sleeps end (each moves the clock by what it asked for).
    void release(int n = 1) { state_->releases += n; }
    // Lets n sleeps of this duration end.
    void releaseOnly(Duration d, int n = 1) { state_->releasesFor[d] += n; }
    // Lets the poller's next sleep end (whichever interval it waits).
    void releasePoll()
    {
        releaseOnly(Duration(kPollInterval));
        releaseOnly(Duration(kPollIntervalWithEvents));
    }
    void setFreeRunning(bool on) { state_->freeRunning = on; }
    int waiting() const { return state_->waiting; }
    const std::vector<Duration> &requested() const { return state_->requested; }
    std::chrono::steady_clock::time_point now() const { return state_->now; }

private:
    static QCoro::Task<bool> sleepOn(std::shared_ptr<State> s, Duration d, CancelToken token)
    {
        s->requested.push_back(d);
        ++s->waiting;
        const auto released = [&] { return s->releases > 0 || s->releasesFor[d] > 0; };
        while (!s->freeRunning && !released() && !token.isCancelled())
            co_await sleepFor(Duration(1), token);
        --s->waiting;
        if (token.isCancelled())
            co_return false;
        if (!s->freeRunning) {
            if (s->releasesFor[d] > 0)
                --s->releasesFor[d];
            else
                --s->releases;
            // A poll release covers either interval; the other one lapses.
            if (d == Duration(kPollInterval) || d == Duration(kPollIntervalWithEvents)) {
                const Duration other = d == Duration(kPollInterval) ? Duration(kPollIntervalWithEvents)
                                                                     : Duration(kPollInterval);
                if (s->releasesFor[other] > 0)
                    --s->releasesFor[other];
            }
        }
        s->now += d;
        co_return true;
    }

    std::shared_ptr<State> state_;
};

// Runs a task to its end and returns the sentence of the error it threw, if any (its result
// is dropped).
template <typename T>
QCoro::Task<std::optional<QString>> catchError(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        co_return errorDescription(e);
    }
    co_return std::nullopt;
}
template <typename T>
std::optional<QString> awaitError(QCoro::Task<T> task)
{
    return await(catchError(std::move(task)));
}

// A discovery that answers what the test tells it, or fails.
class ScriptedDiscovery : public ReceiverDiscovering {
public:
    QCoro::Task<QList<DiscoveredReceiver>> discover() override
    {
        ++calls;
        if (failWith)
            throw std::runtime_error(failWith->toStdString());
        co_return QList<DiscoveredReceiver>(results); // a copy: co_return moves from an lvalue
    }
    QList<DiscoveredReceiver> results;
    std::optional<QString> failWith;
    int calls = 0;
};

inline DiscoveredReceiver discovered(QString name, QString host, QString id, QString model = QStringLiteral("RX-A2A"))
{
    DiscoveredReceiver r;
    r.name = std::move(name);
    r.model = std::move(model);
    r.host = std::move(host);
    r.deviceID = std::move(id);
    return r;
}

inline QString fixturesFolder()
{
    return QStringLiteral(TONEWICK_SOURCE_DIR "/resources/fixtures");
}

inline QString realdataFolder(const QString &model)
{
    return QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/") + model;
}


// Settings over a private INI file.
class TestSettings {
public:
    TestSettings() : domain(openSettingsFile(dir.filePath(QStringLiteral("Tonewick.conf")))), settings(*domain) {}
    QTemporaryDir dir;
    std::unique_ptr<SettingsFile> domain;
    AppSettings settings;
};

// The commands a fake receiver was asked for, as "main/setVolume?volume=90" texts.
inline QStringList commandLog(const FakeReceiver &fake, bool withGets = true)
{
    QStringList log;
    for (const RecordedRequest &r : fake.requests()) {
        const QString command = r.command();
        if (!withGets && !command.section(QLatin1Char('/'), -1).startsWith(QLatin1String("set")))
            continue;
        log << (r.query.isEmpty() ? command : command + QLatin1Char('?') + r.query);
    }
    return log;
}

inline LaunchOptions testLaunch()
{
    LaunchOptions launch;
    launch.isRunningTests = true;
    return launch;
}

// The receiver behind the store's write gate (the fixture receiver, a scripted transport or
// the network client) as T; null when it is of another kind.
template <typename T>
std::shared_ptr<T> receiverBehindGate(const ReceiverStore &store)
{
    const auto gate = std::dynamic_pointer_cast<WriteGate>(store.transport());
    return gate ? std::dynamic_pointer_cast<T>(gate->inner()) : nullptr;
}

// A store wired to virtual time and a scripted discovery; its event listener binds a port
// the system chooses.
struct StoreRig {
    explicit StoreRig(LaunchOptions launch = testLaunch(), ReceiverStoreOptions options = {})
    {
        discovery = std::make_shared<ScriptedDiscovery>();
        if (!options.discovery)
            options.discovery = discovery;
        options.clock = time.clock();
        options.sleep = time.sleep();
        options.throttleClock = time.throttleClock();
        options.throttleScheduler = time.throttleScheduler();
        options.preferredEventPort = 0;
        options.arguments = QStringList{QStringLiteral("tonewick")};
        storeOptions = options;
        this->launch = launch;
    }

    ReceiverStore &make()
    {
        store = std::make_unique<ReceiverStore>(settings.settings, launch, storeOptions);
        return *store;
    }

    // The store's background jobs are cancelled and allowed to unwind, so no suspended work
    // outlives the test (nor the process, where it would count as leaked).
    ~StoreRig()
    {
        if (!store)
            return;
        // A request already on the wire (a registration, a poll) holds the network client
        // until it ends; waiting for the client to be released waits for that work to finish.
        // (Fixture transports answer at once, and tests may hold those themselves.)
        std::weak_ptr<ReceiverTransport> transport = receiverBehindGate<YXCClient>(*store);
        store->cancelTasks();
        store.reset();
        QTest::qWait(20);
        [[maybe_unused]] const bool released = QTest::qWaitFor([&] { return transport.expired(); }, 5000);
    }

    VirtualTime time;
    TestSettings settings;
    std::shared_ptr<ScriptedDiscovery> discovery;
    LaunchOptions launch;
    ReceiverStoreOptions storeOptions;
    std::unique_ptr<ReceiverStore> store;
};

// A store wired to a fake receiver that serves one captured model.
struct RealReceiverRig {
    explicit RealReceiverRig(const QString &model) : fake(realdataFolder(model))
    {
        listening = fake.listen();
        rig.settings.settings.setHost(fake.host());
    }
    FakeReceiver fake;
    StoreRig rig;
    bool listening = false;
};

// Runs a test once for every captured receiver model (the UPnP descriptions aside), each with
// a fresh store and fake; a failed assertion ends that model's run only.
inline void forEachRealReceiver(const std::function<void(RealReceiverRig &real, ReceiverStore &store)> &test)
{
    QStringList models = QDir(QStringLiteral(TONEWICK_REALDATA_DIR "/yxc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    models.removeAll(QStringLiteral("upnp"));
    ASSERT_FALSE(models.isEmpty());
    for (const QString &model : models) {
        SCOPED_TRACE(model.toStdString());
        RealReceiverRig real(model);
        ASSERT_TRUE(real.listening);
        test(real, real.rig.make());
    }
}

} // namespace tw::test
