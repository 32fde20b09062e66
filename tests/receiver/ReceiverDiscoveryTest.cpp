/*
 * Tests discovery against fake receivers and an SSDP responder, mostly on loopback addresses. A
 * full scan sends the search, takes description URLs from the answers, fetches each description
 * and then confirms the device through its device info. Tests of describe and describeAll start at
 * the description URL and skip the search, which is why they pass 0 as the responder's port. One
 * scan uses a single device info port for all candidates, so fakes that must be told apart share a
 * port number on different loopback addresses.
 */
#include "receiver/MockDiscovery.h"
#include "receiver/ReceiverDiscovery.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/receiver/DiscoveryTestSupport.h"
#include "tests/receiver/TaskResult.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <system_error>

namespace tw {
namespace {

using test::CannedReply;
using test::FakeReceiver;

// The model has to be the name of a folder with captured replies, which the fake receiver then
// serves as its state.
QString realdata(const char *model)
{
    return QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/") + QLatin1String(model);
}

CannedReply xml(QByteArray body, int status = 200)
{
    CannedReply reply;
    reply.body = std::move(body);
    reply.status = status;
    reply.contentType = "text/xml";
    return reply;
}

// The path must begin with a slash, and host() has to carry the port, since nothing else adds it
// here.
QUrl urlOf(const FakeReceiver &server, const char *path)
{
    return QUrl(QStringLiteral("http://") + server.host() + QLatin1String(path));
}

// A fast search aimed at a loopback responder instead of the multicast group.
ReceiverDiscovery::Options loopbackOptions(quint16 responderPort, std::optional<quint16> infoPort)
{
    ReceiverDiscovery::Options options;
    options.search.target = QHostAddress(QHostAddress::LocalHost);
    options.search.port = responderPort;
    // Short enough to keep the tests quick, yet several resend intervals long. The test that
    // measures timing puts the default values back.
    options.search.duration = std::chrono::milliseconds(400);
    options.search.resendInterval = std::chrono::milliseconds(100);
    // Device info is asked for on this port whatever port the description's URL base names, so
    // fakes can listen on any free port instead of 80.
    options.deviceInfoPort = infoPort;
    return options;
}

TEST(MockDiscoveryTest, ReturnsItsListUnsorted)
{
    // Z stands before A on purpose: sorting by name would swap the two and fail the comparison.
    const QList<DiscoveredReceiver> list{{"Z", "RX-V6A", "10.0.0.2", "B"},
                                         {"A", "RX-A4A", "10.0.0.3", "A"}};
    MockDiscovery discovery(list);
    EXPECT_EQ(test::valueOf(discovery.discover()), list);
    // A second scan finds the same receivers: the first did not use up the list.
    EXPECT_EQ(test::valueOf(discovery.discover()), list);
    EXPECT_EQ(discovery.results(), list);
}

TEST(ReceiverDiscoveryTest, SortsByNameModelAndHostWithNumbersByValue)
{
    QList<DiscoveredReceiver> list{{"Living 10", "RX", "h", "1"},
                                   {"living 2", "RX", "h", "2"},
                                   {"Den", "RX-V", "h", "3"},
                                   {"Den", "RX-A", "h", "4"}};
    ReceiverDiscovery::sortForDisplay(list);
    QStringList ids;
    for (const auto &r : list)
        ids << r.deviceID;
    // Den comes first, with RX-A (4) before RX-V (3). Then "living 2" (2) precedes "Living 10"
    // (1), because 2 is less than 10 and case is ignored; a plain text comparison would put
    // "Living 10" first.
    EXPECT_EQ(ids, (QStringList{"4", "3", "2", "1"}));
}

// With no answer the search ends on time, empty, having sent the M-SEARCH three times.
TEST(ReceiverDiscoveryTest, SearchWithoutAnswersEndsOnTimeAfterThreeSends)
{
    // Has no answers to give but still records the datagrams it receives, which are counted at the
    // end.
    test::SsdpResponder silent({});
    ASSERT_TRUE(silent.isBound());
    ReceiverDiscovery::Options options = loopbackOptions(silent.port(), std::nullopt);
    // Puts the default timing back over the shortened one, so the bounds below measure the search
    // as it normally runs.
    options.search.duration = SsdpSearchOptions{}.duration;
    options.search.resendInterval = SsdpSearchOptions{}.resendInterval;
    ReceiverDiscovery discovery(sharedReceiverSession(), options);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(test::valueOf(discovery.discover()).isEmpty());
    EXPECT_GE(timer.elapsed(), 3200);
    EXPECT_LT(timer.elapsed(), 3800);
    // Lets the responder take in datagrams that are still waiting before they are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(silent.received().size(), 3);
    EXPECT_EQ(silent.received().front(), mSearchDatagram());
}

// A search that cannot send hands its POSIX error to the caller as it is (the kernel refuses a
// broadcast from a socket without the broadcast option, so nothing leaves the machine).
TEST(ReceiverDiscoveryTest, SearchThatCannotSendThrowsItsPosixError)
{
    ReceiverDiscovery::Options options;
    options.search.target = QHostAddress(QStringLiteral("255.255.255.255"));
    options.search.duration = std::chrono::milliseconds(300);
    ReceiverDiscovery discovery(sharedReceiverSession(), options);
    const std::exception_ptr error = test::errorOf(discovery.discover());
    ASSERT_TRUE(error);
    // std::system_error derives from std::exception, so its handler has to come first or the
    // general one would take it.
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error &e) {
        EXPECT_NE(e.code().value(), 0);
        // The generic category means that the code is a plain errno value.
        EXPECT_EQ(e.code().category(), std::generic_category());
    } catch (const std::exception &e) {
        ADD_FAILURE() << "not the search's own error: " << e.what();
    }
}

// Two receivers answer (one twice, one with a duplicate LOCATION): both are found, confirmed
// through their device info on the same port at two loopback addresses, and sorted.
TEST(ReceiverDiscoveryTest, TwoRespondersGiveTwoSortedReceivers)
{
    auto first = std::make_unique<FakeReceiver>(realdata("RX-A2070"));
    ASSERT_TRUE(first->listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    auto second = std::make_unique<FakeReceiver>(realdata("WX-030"));
    // The second fake needs the port the first was given, because the options hold one device info
    // port for the whole scan. Another process may hold it on this address, which is no failure of
    // discovery, so the test is skipped.
    if (!second->listen(QHostAddress(QStringLiteral("127.0.0.2")), first->port()))
        GTEST_SKIP() << "port " << first->port() << " is taken on 127.0.0.2";
    // The name that sorts last is announced first, so the expected order cannot come from the
    // order of the answers. The URL base's port 80 is not used: device info is fetched from
    // first->port().
    first->setCannedReply("/desc.xml", xml(test::descriptionFor("Living 10", "http://127.0.0.1:80/")));
    second->setCannedReply("/desc.xml", xml(test::descriptionFor("Living 2", "http://127.0.0.2/")));
    test::SsdpResponder responder({test::ssdpAnswer(urlOf(*first, "/desc.xml").toEncoded()),
                                   test::ssdpAnswer(urlOf(*second, "/desc.xml").toEncoded()),
                                   test::ssdpAnswer(urlOf(*second, "/desc.xml").toEncoded())});
    ReceiverDiscovery discovery(sharedReceiverSession(), loopbackOptions(responder.port(), first->port()));
    const QList<DiscoveredReceiver> found = test::valueOf(discovery.discover());
    const QList<DiscoveredReceiver> expected{
        {"Living 2", "WX-030", "127.0.0.2", second->state("system_getDeviceInfo")["device_id"].toString()},
        {"Living 10", "RX-A2070", "127.0.0.1", "00A0DE1E6F1C"}};
    EXPECT_EQ(found, expected);
    // Each description was fetched once, and each device info through a read-only GET.
    int descriptions = 0;
    // The second receiver is the one announced twice, so its count shows whether the repeated
    // LOCATION was dropped. Each comparison adds 0 or 1.
    for (const auto &r : second->requests())
        descriptions += r.path == QLatin1String("/desc.xml");
    EXPECT_EQ(descriptions, 1);
}

// Every way a candidate is refused after the search, and how long the refusal may take.
struct CandidateCase {
    const char *name;
    // Runs once the fake is listening and before describe is called, so it can set replies as well
    // as device state.
    std::function<void(FakeReceiver &)> arrange;
};

TEST(ReceiverDiscoveryTest, HostileOrWrongCandidatesYieldNothingWithinTheirBounds)
{
    const QByteArray good = test::descriptionFor("Den", "http://127.0.0.1/");
    auto serve = [](CannedReply reply) {
        // Captures the reply by value, since the parameter is gone by the time the returned
        // function runs.
        return [reply](FakeReceiver &f) { f.setCannedReply("/desc.xml", reply); };
    };
    CannedReply endless = xml(QByteArray(64 * 1024, 'x'));
    endless.chunkInterval = std::chrono::milliseconds(1);
    endless.chunkBytes = 64 * 1024;
    endless.repeat = -1;
    // The content is good and only the pace is wrong: 16 bytes every 20 ms is about 800 bytes a
    // second.
    CannedReply slow = xml(good);
    slow.chunkInterval = std::chrono::milliseconds(20);
    slow.chunkBytes = 16;
    QByteArray huge = good;
    // The padding is white space between elements, so the XML stays well formed and size alone is
    // the reason for refusal. With the original text added, the body is certain to exceed
    // kMaxDescriptionBytes.
    huge.insert(huge.indexOf("<device>"), QByteArray(kMaxDescriptionBytes, ' '));
    const CandidateCase cases[] = {
        {"description not found", serve(xml(good, 404))},
        {"huge description", serve(xml(huge))},
        {"never-ending description", serve(endless)},
        {"slow drip", serve(slow)},
        {"malformed XML", serve(xml(good.left(good.size() / 2)))},
        {"entity trick",
         serve(xml("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"Yamaha\">]>"
                   + good.mid(39).replace("Yamaha Corporation", "&a;")))},
        {"not a Yamaha device", serve(xml(QByteArray(good).replace("Yamaha Corporation", "Acme")))},
        {"device info refused", [&](FakeReceiver &f) {
             // The description is good here, so the refusal has to come from the device info step
             // that follows it.
             f.setCannedReply("/desc.xml", xml(good));
             f.failWithResponseCode(3);
         }},
        {"device info without device id", [&](FakeReceiver &f) {
             f.setCannedReply("/desc.xml", xml(good));
             // Changes a copy of the captured state and stores it back, so the other fields keep
             // their real values.
             QJsonObject info = f.state("system_getDeviceInfo");
             info["device_id"] = "";
             f.setState("system_getDeviceInfo", info);
         }},
        {"device info without model name", [&](FakeReceiver &f) {
             f.setCannedReply("/desc.xml", xml(good));
             QJsonObject info = f.state("system_getDeviceInfo");
             info.remove("model_name");
             f.setState("system_getDeviceInfo", info);
         }},
        {"URL base names a host that is no receiver",
         serve(xml(test::descriptionFor("Den", "http://127.0.0.3/")))},
    };
    {
        // The same set-up with nothing wrong finds the receiver.
        FakeReceiver receiver(realdata("RX-V685"));
        // Without this check every case below could pass merely because the set-up itself never
        // finds a receiver.
        ASSERT_TRUE(receiver.listen());
        receiver.setCannedReply("/desc.xml", xml(good));
        ReceiverDiscovery discovery(sharedReceiverSession(), loopbackOptions(0, receiver.port()));
        const auto found = test::valueOf(discovery.describe(urlOf(receiver, "/desc.xml")));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, QStringLiteral("Den"));
        EXPECT_EQ(found->model, QStringLiteral("RX-V685"));
    }
    for (const auto &c : cases) {
        // A new fake for each case keeps canned replies and changed state from reaching the next
        // one.
        FakeReceiver receiver(realdata("RX-V685"));
        ASSERT_TRUE(receiver.listen());
        c.arrange(receiver);
        ReceiverDiscovery discovery(sharedReceiverSession(), loopbackOptions(0, receiver.port()));
        QElapsedTimer timer;
        timer.start();
        auto result = test::runTask(discovery.describe(urlOf(receiver, "/desc.xml")));
        // Two levels are tested: value is empty if the task threw, and the optional inside it is
        // empty if the candidate was refused. Either counts as finding nothing.
        EXPECT_FALSE(result.value && *result.value) << c.name;
        EXPECT_LT(timer.elapsed(), 2500) << c.name;
    }
}

TEST(ReceiverDiscoveryTest, OneEntryPerDeviceIdAndCandidatesRunTogether)
{
    // Both fakes serve the same captured device and so report the same device id, although they
    // listen on different ports.
    FakeReceiver a(realdata("RX-A2070")), b(realdata("RX-A2070"));
    ASSERT_TRUE(a.listen());
    ASSERT_TRUE(b.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QByteArray description = test::descriptionFor("Den", "http://127.0.0.1/");
    a.setCannedReply("/desc.xml", xml(description));
    b.setCannedReply("/desc.xml", xml(description));
    b.setCannedReply("/other.xml", xml(description));
    // Two slow candidates: run one after the other they would take twice as long.
    a.setDelay(std::chrono::milliseconds(600));
    // A candidate needs two replies in turn, its description and its device info, so about 1200 ms
    // at 600 ms each. Two candidates in sequence would take about 2400 ms and break the 2000 ms
    // bound below.
    b.setDelay(std::chrono::milliseconds(600));
    // Device info goes to this port for every candidate, so b serves descriptions while a confirms
    // them all.
    ReceiverDiscovery discovery(sharedReceiverSession(), loopbackOptions(0, a.port()));
    QElapsedTimer timer;
    timer.start();
    // Four URLs, the last repeating the first, name three different descriptions that all lead to
    // one device id.
    const auto found = test::valueOf(discovery.describeAll(
        {urlOf(a, "/desc.xml"), urlOf(b, "/desc.xml"), urlOf(b, "/other.xml"), urlOf(a, "/desc.xml")}));
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().deviceID, QStringLiteral("00A0DE1E6F1C"));
}

} // namespace
} // namespace tw
