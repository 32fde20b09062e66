// The forwarder's outline: its state, stop with a note, and the fixture back end's scenarios.

#include "macaudio/MacAudioForwarder.h"
#include "macaudio/MockForwardingBackend.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tw;

TEST(MacAudioForwarder, StopKeepsTheNoteAndGoesIdle)
{
    QStringList log;
    MacAudioForwarder forwarder(std::make_shared<MockForwardingBackend>(),
                                [&log](const QString &line) { log << line; });
    EXPECT_EQ(forwarder.state(), MacAudioForwarder::State::idle());
    EXPECT_FALSE(forwarder.note().has_value());

    QSignalSpy states(&forwarder, &MacAudioForwarder::stateChanged);
    forwarder.setState(MacAudioForwarder::State::preparing(QStringLiteral("Checking Den's volume")));
    EXPECT_TRUE(forwarder.state().isActive());
    forwarder.stop(QStringLiteral("Stopped: the receiver connection changed."), false);
    EXPECT_EQ(forwarder.state(), MacAudioForwarder::State::idle());
    EXPECT_EQ(forwarder.note(), QStringLiteral("Stopped: the receiver connection changed."));
    EXPECT_EQ(states.count(), 2);
    EXPECT_EQ(log.size(), 1);
    EXPECT_FALSE(MacAudioForwarder::State::failed(QStringLiteral("x")).isActive());
}

TEST(MacAudioForwarder, ScenarioNames)
{
    using S = MockForwardingBackend::Scenario;
    EXPECT_EQ(MockForwardingBackend::parseScenario(QStringLiteral("not-found")), S::notFound);
    EXPECT_EQ(MockForwardingBackend::parseScenario(QStringLiteral("notFound")), S::notFound);
    EXPECT_EQ(MockForwardingBackend::parseScenario(QStringLiteral("takeover")), S::takeover);
    EXPECT_EQ(MockForwardingBackend::parseScenario(QStringLiteral("Takeover")), std::nullopt);
    EXPECT_FALSE(MockForwardingBackend(S::needsMacOS).isSupported());
    EXPECT_EQ(MockForwardingBackend().takeoverAfter(), 6.0);
}
