// The fixture back end: scenario names, what each operation gives under each scenario, the
// fixture link and capture, and the takeover timer.

#include "macaudio/CaptureError.h"
#include "macaudio/MockForwardingBackend.h"
#include "macaudio/RAOPServiceResolver.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using Scenario = MockForwardingBackend::Scenario;

TEST(MockForwardingBackend, ScenarioNames)
{
    // Two-word names are accepted in camel case and with a hyphen, as in "notFound" and
    // "not-found". Matching is exact otherwise: a capital, an underscore or a space gives nullopt
    // instead of falling back to a default scenario.
    const std::pair<const char *, std::optional<Scenario>> cases[] = {
        {"ok", Scenario::ok},           {"refused", Scenario::refused},
        {"busy", Scenario::busy},       {"notFound", Scenario::notFound},
        {"network", Scenario::network}, {"needsMacOS", Scenario::needsMacOS},
        {"captureDenied", Scenario::captureDenied}, {"noSignal", Scenario::noSignal},
        {"takeover", Scenario::takeover}, {"not-found", Scenario::notFound},
        {"needs-macos", Scenario::needsMacOS}, {"capture-denied", Scenario::captureDenied},
        {"no-signal", Scenario::noSignal}, {"Takeover", std::nullopt},
        {"NOT-FOUND", std::nullopt},    {"not_found", std::nullopt},
        {"", std::nullopt},             {"no signal", std::nullopt},
    };
    for (const auto &[text, scenario] : cases)
        EXPECT_EQ(MockForwardingBackend::parseScenario(QString::fromLatin1(text)), scenario) << text;
}

TEST(MockForwardingBackend, ResolveNamesTheServiceAfterTheReceiver)
{
    MockForwardingBackend backend;
    // An absent name becomes "Receiver", while a present but empty one is used as it stands and
    // leaves nothing after the "@".
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "MOCK@Receiver"}, {QString("Den"), "MOCK@Den"}, {QString(""), "MOCK@"}};
    for (const auto &[name, service] : cases)
        EXPECT_EQ(test::await(backend.resolve("10.0.0.5", name)), (RAOPEndpoint{"10.0.0.5", 7000, service}));
    // One backend serves all three rows, so the counter adds up across calls.
    EXPECT_EQ(backend.resolveCount, 3);
}

// Turns the outcome of a connect into text: the exception's what(), or an empty string when
// connect succeeds. An unexpected success therefore shows up as a mismatch with the expected
// sentence.
std::string failureOf(MockForwardingBackend &backend)
{
    try {
        test::await(backend.connect({}));
        return "";
    } catch (const std::exception &e) {
        return e.what();
    }
}

TEST(MockForwardingBackend, ScenariosFailTheirStep)
{
    MockForwardingBackend refused(Scenario::refused), busy(Scenario::busy), network(Scenario::network);
    EXPECT_EQ(failureOf(refused), RAOPError::refused("ANNOUNCE", 403).what());
    EXPECT_EQ(failureOf(busy), RAOPError::refused("ANNOUNCE", 453).what());
    EXPECT_EQ(failureOf(network), RAOPError::network("mock network unavailable").what());
    // The second call shows that a scenario is not used up by its first failure, which retries
    // depend on. Both attempts count, but neither leaves a link behind.
    EXPECT_EQ(failureOf(network), RAOPError::network("mock network unavailable").what());
    EXPECT_EQ(network.connectCount, 2);
    EXPECT_TRUE(network.links.isEmpty());

    MockForwardingBackend notFound(Scenario::notFound);
    EXPECT_THROW(test::await(notFound.resolve("10.0.0.5", std::nullopt)), RAOPServiceResolver::ResolveError);
    // The attempt is counted although resolve throws.
    EXPECT_EQ(notFound.resolveCount, 1);
    EXPECT_EQ(notFound.connectCount, 0);

    MockForwardingBackend denied(Scenario::captureDenied);
    // makeCapture throws directly, without being awaited, and records no capture.
    EXPECT_THROW(denied.makeCapture(), CaptureError);
    EXPECT_TRUE(denied.captures.isEmpty());
    EXPECT_FALSE(MockForwardingBackend(Scenario::needsMacOS).isSupported());
    EXPECT_TRUE(MockForwardingBackend(Scenario::takeover).isSupported());
}

TEST(MockForwardingBackend, LinkAndCaptureRecordWhatWasDone)
{
    MockForwardingBackend backend(Scenario::noSignal);
    // The delay is in force for the stop below, yet stopped(), streaming() and source() are read
    // straight after stop() returns and must already show the end.
    backend.stopDelay = 0.05;
    int hooks = 0;
    backend.onMakeCapture = [&hooks] { ++hooks; };
    const auto link = test::await(backend.connect({}));
    ASSERT_EQ(backend.links.size(), 1);
    const auto &mock = backend.links.first();
    // The recorded link is the very object connect returned, so what is done through link can be
    // observed through mock.
    EXPECT_EQ(mock, link);
    EXPECT_EQ(link->currentStats().packetsSent, 0);
    // The link starts without a source; its packet count goes from 0 to 125 all the same.
    link->start(nullptr);
    EXPECT_EQ(link->currentStats().packetsSent, 125);
    EXPECT_EQ(link->playbackLatency(), 1.25);

    const auto capture = backend.makeCapture();
    EXPECT_EQ(hooks, 1);
    // With noSignal the time since the last signal is absent, both before the start and after it,
    // where just the first value moves from 0 to 44100.
    EXPECT_EQ(capture->currentLevels(), (CaptureLevels{0, 0, 0, std::nullopt, 48000.0}));
    test::await(capture->start());
    capture->fadeIn(1.5);
    EXPECT_EQ(capture->currentLevels(), (CaptureLevels{44100, 0, 0, std::nullopt, 48000.0}));
    EXPECT_EQ(backend.captures.first()->fadeInSeconds(), 1.5);
    qint16 samples[8] = {};
    // Even a started capture delivers nothing: 0 comes back for a request of 4.
    EXPECT_EQ(capture->read(samples, 4), 0);
    link->replaceSource(capture);
    EXPECT_EQ(mock->source(), capture);

    link->stop();
    EXPECT_TRUE(mock->stopped());
    EXPECT_FALSE(mock->streaming());
    EXPECT_EQ(mock->source(), nullptr);
    // Stopping resets the link's own count, so whoever needs the 125 must read it before the stop.
    EXPECT_EQ(link->currentStats().packetsSent, 0);
    capture->stop();
    EXPECT_TRUE(backend.captures.first()->started()); // stop never clears started

    MockForwardingBackend ok;
    // The default scenario reports a signal 0.0 seconds old, even before the capture starts.
    EXPECT_EQ(ok.makeCapture()->currentLevels().secondsSinceSignal, 0.0);
}

TEST(MockForwardingBackend, TakeoverEndsAnUnstoppedLinkOnce)
{
    MockForwardingBackend backend(Scenario::takeover);
    backend.takeoverAfter = 0.05;
    QList<RAOPError> ended;
    const auto kept = test::await(backend.connect({}));
    const auto stopped = test::await(backend.connect({}));
    // Both links report into the same list, so a report from the stopped one would appear as a
    // second entry.
    kept->setOnEnded([&ended](const RAOPError &e) { ended << e; });
    stopped->setOnEnded([&ended](const RAOPError &e) { ended << e; });
    stopped->stop();
    // Waits 150 ms, three times the takeover delay of 50 ms, which leaves room for a late or
    // repeated report to show.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(ended, QList<RAOPError>{RAOPError::closedByReceiver()});
}

} // namespace
} // namespace tw
