// Finding the receiver's AirPlay service over mDNS, through the live back end, against a real
// avahi-daemon: inside namespaces of the test's own (tests/scripts/with-avahi.sh), with
// services published by avahi-publish. Without a daemon the lookup fails as a network error.

#include "macaudio/LiveForwardingBackend.h"
#include "macaudio/RAOPError.h"
#include "macaudio/RAOPServiceResolver.h"
#include "tests/macaudio/LogLines.h"
#include "tests/macaudio/MacAudioPrinters.h"
#include "tests/support/Await.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RerunSelf.h"
#include "tests/support/ScopedEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace tw {
namespace {

// Runs lookups through LiveForwardingBackend and checks the endpoint, the log lines and the error
// each one ends with. The first test runs the binary again under a script, with this variable
// marking the child; the child publishes its services, waits for them to be established, then
// resolves a table of hosts and names. One lookup with nothing to find is started before the
// others and awaited last, so its timeout overlaps their work. The second test points the system
// bus address at a private bus and expects a network error.
constexpr const char *kInsideVariable = "TONEWICK_TEST_WITH_AVAHI";

// One avahi-publish per record, all announcing at once, kept until the test ends.
class Publisher {
public:
    // Returns without waiting for the process to start or announce, so several records register in
    // parallel. Call established() before relying on them.
    void publish(const QStringList &args)
    {
        auto process = std::make_unique<QProcess>();
        // With stderr merged into stdout, established() finds the word whichever stream it is
        // printed on.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral("avahi-publish"), args);
        processes_.push_back(std::move(process));
    }
    // Waits until every record is established.
    bool established()
    {
        for (auto &process : processes_) {
            QByteArray said = process->readAll();
            // The 5 seconds restart whenever output arrives, so they limit silence rather than the
            // total wait. The loop also ends when the process exits, and the check after it then
            // tells success from failure.
            while (!said.contains("Established") && process->waitForReadyRead(5000))
                said += process->readAll();
            if (!said.contains("Established"))
                return false;
        }
        return true;
    }
    ~Publisher()
    {
        for (auto &process : processes_) {
            // Ends the announcement, so the record does not outlive the test. The wait reaps the
            // child before its QProcess is destroyed.
            process->terminate();
            process->waitForFinished(2000);
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

const QString kRaop = QStringLiteral("_raop._tcp");

void resolveInsideTheNamespace()
{
    // This host (10.213.0.1) offers two services; a TV elsewhere on the network a third.
    Publisher publisher;
    // The part after the @ is what the cases below pass as the name, while the whole string is
    // what the endpoint and the log line carry.
    publisher.publish({QStringLiteral("-s"), QStringLiteral("AA11@Living Room"), kRaop, QStringLiteral("7000")});
    publisher.publish({QStringLiteral("-s"), QStringLiteral("BB22@Kitchen"), kRaop, QStringLiteral("7001")});
    // Gives tv.local an address of its own, which the service published next with -H points at.
    // That is how one machine can offer a service that resolves to 10.213.0.7.
    publisher.publish({QStringLiteral("-a"), QStringLiteral("-R"), QStringLiteral("tv.local"), QStringLiteral("10.213.0.7")});
    publisher.publish({QStringLiteral("-s"), QStringLiteral("-H"), QStringLiteral("tv.local"), QStringLiteral("CC33@Den TV"),
                       kRaop, QStringLiteral("7002")});

    // A lookup that finds nothing runs its full time; the rest goes on meanwhile.
    LiveForwardingBackend elsewhere({});
    QElapsedTimer clock;
    clock.start();
    // A QCoro task starts running when it is called, so this lookup's time counts from here and
    // not from the await further down. The clock is started just before it for that reason.
    QCoro::Task<RAOPEndpoint> nothingThere = elsewhere.resolve(QStringLiteral("localhost"), std::nullopt);

    ASSERT_TRUE(publisher.established());

    test::LogLines log;
    LiveForwardingBackend backend(log.action());

    struct Case {
        const char *what;
        QString host;
        std::optional<QString> name;
        RAOPEndpoint expected;
        QStringList onlyLogged; // when set, the only lines logged
    };
    const Case cases[] = {
        {"by address, the receiver's own services first", QStringLiteral("10.213.0.1"), QStringLiteral("Kitchen"),
         {QStringLiteral("10.213.0.1"), 7001, QStringLiteral("BB22@Kitchen")},
         {QStringLiteral("RAOP service BB22@Kitchen \u2192 10.213.0.1:7001")}},
        {"by host name, its port ignored", QStringLiteral("receiver.test:8080"), QStringLiteral("Living Room"),
         {QStringLiteral("10.213.0.1"), 7000, QStringLiteral("AA11@Living Room")},
         {QStringLiteral("RAOP service AA11@Living Room \u2192 10.213.0.1:7000")}},
        {"no service under the name: the address decides", QStringLiteral("10.213.0.7"), QStringLiteral("Den"),
         {QStringLiteral("10.213.0.7"), 7002, QStringLiteral("CC33@Den TV")}, {}},
        {"no name", QStringLiteral("10.213.0.7"), std::nullopt,
         {QStringLiteral("10.213.0.7"), 7002, QStringLiteral("CC33@Den TV")}, {}},
    };
    // The cases share one backend, so they also show that lookups can follow one another on it.
    // Taking the log after each await keeps one case's lines out of the next comparison.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test::await(backend.resolve(c.host, c.name)), c.expected);
        const QStringList logged = log.take();
        if (!c.onlyLogged.isEmpty())
            EXPECT_EQ(logged, c.onlyLogged);
        else
            EXPECT_TRUE(logged.contains(QStringLiteral("RAOP service CC33@Den TV \u2192 10.213.0.7:7002")));
    }

    try {
        test::await(backend.resolve(QStringLiteral("no-such-host.invalid"), std::nullopt));
        ADD_FAILURE() << "an unknown host resolved";
    } catch (const RAOPServiceResolver::ResolveError &error) {
        EXPECT_EQ(error, RAOPServiceResolver::ResolveError::hostUnresolvable(QStringLiteral("no-such-host.invalid")));
    }

    try {
        test::await(std::move(nothingThere));
        ADD_FAILURE() << "found a service at an address that has none";
    } catch (const RAOPServiceResolver::ResolveError &error) {
        EXPECT_EQ(error, RAOPServiceResolver::ResolveError::notFound(QStringLiteral("127.0.0.1")))
            << "the text names the IPv4 address, not the host name";
    }
    // Both bounds are measured from before the lookup began and include the cases run in between.
    // Slow cases above can therefore break the upper bound even if the lookup itself ended in
    // time.
    EXPECT_GE(clock.elapsed(), 4900);
    EXPECT_LT(clock.elapsed(), 7000);
}

TEST(RAOPServiceResolverTest, FindsTheReceiversServiceByItsAddress)
{
    // The same test body runs in both processes. The child does the lookups and returns here, and
    // its failed assertions reach the parent as a non-zero exit code.
    if (test::isRerunChild(kInsideVariable)) {
        resolveInsideTheNamespace();
        return;
    }
    const test::ChildRun run =
        test::runSelf(kInsideVariable, {QStringLiteral(TONEWICK_TEST_SCRIPTS_DIR "/with-avahi.sh")});
    // Exit code 77 stands for an environment that cannot run the test. It has to be looked at
    // before the check below, which would count it as a failure.
    if (run.exitCode == 77)
        GTEST_SKIP() << "no namespaces here";
    EXPECT_TRUE(run.finished && run.exitCode == 0) << run.output.toStdString();
}

TEST(RAOPServiceResolverTest, WithoutAnAvahiDaemonTheLookupFailsAsANetworkError)
{
    test::PrivateSessionBus bus; // a bus with no avahi on it, in place of the system bus
    ASSERT_TRUE(bus.isRunning());
    // Set before the backend is constructed, so that a connection to the system bus made from then
    // on goes to the private one. The bus is declared first and so outlives both the variable and
    // the backend.
    const test::ScopedEnvironment systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    LiveForwardingBackend backend({});
    try {
        test::await(backend.resolve(QStringLiteral("127.0.0.1"), QStringLiteral("Kitchen")));
        ADD_FAILURE() << "resolved without a daemon";
    } catch (const RAOPError &error) {
        EXPECT_EQ(error, RAOPError::network(QStringLiteral("Bonjour: avahi-daemon is not running")));
    }
}

} // namespace
} // namespace tw
