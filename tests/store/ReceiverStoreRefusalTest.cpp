// The saved address answering as another receiver: from the device check's refusal until a
// connect finds the saved receiver there again, the store sends that address nothing but each
// connect's device-information request, whatever asks, and does not register for its events.
// Against a fake receiver on loopback, through the real HTTP client.

#include "StoreTestSupport.h"

#include "macaudio/MacAudioForwarder.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

const QString kRefusal = QStringLiteral("The saved address belongs to another receiver.");

class ReceiverStoreRefusal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fake.listen()); }

    // A store whose saved receiver is not the one answering at the fake's address.
    ReceiverStore &startRefused()
    {
        rig.settings.settings.setHost(fake.host());
        rig.settings.settings.setDeviceID(QStringLiteral("SAVED-ID"));
        ReceiverStore &store = rig.make();
        await(store.start());
        return store;
    }

    // Every request the fake saw was a connect's check of who it is (no registration either).
    ::testing::AssertionResult onlyAskedWhoItIs() const
    {
        for (const RecordedRequest &request : fake.requests()) {
            if (request.command() != QLatin1String("system/getDeviceInfo") || !request.header("X-AppPort").isEmpty())
                return ::testing::AssertionFailure() << "the refused receiver got " << request.command().toStdString()
                                                     << " " << request.header("X-AppPort").toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    // The fake answers as the saved receiver from now on.
    void answerAsTheSavedReceiver()
    {
        QJsonObject info = fake.state(QStringLiteral("system_getDeviceInfo"));
        info.insert(QStringLiteral("device_id"), QStringLiteral("SAVED-ID"));
        fake.setState(QStringLiteral("system_getDeviceInfo"), info);
    }

    FakeReceiver fake{fixturesFolder()};
    StoreRig rig;
};

} // namespace

TEST_F(ReceiverStoreRefusal, EveryCallerIsRefusedWithTheSentenceAndNothingIsSent)
{
    ReceiverStore &store = startRefused();
    ASSERT_EQ(store.connection(), ConnectionState::failed(kRefusal));
    ASSERT_TRUE(store.refusesReceiver());
    EXPECT_EQ(rig.discovery->calls, 1); // the recovery's scan
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));

    // The views' commands end in the last error the window shows.
    const struct {
        const char *what;
        std::function<void(ReceiverStore &)> press;
    } presses[] = {
        {"power", [](ReceiverStore &s) { s.togglePower(); }},
        {"input", [](ReceiverStore &s) { s.setInput(QStringLiteral("airplay")); }},
        {"sound program", [](ReceiverStore &s) { s.setSoundProgram(QStringLiteral("straight")); }},
        {"playback", [](ReceiverStore &s) { s.togglePlayback(); }},
        {"mute, read first", [](ReceiverStore &s) { s.toggleMute(); }},
        {"volume in dB", [](ReceiverStore &s) { s.send(YXCCommand::setActualVolume(Zone::main, -30.0)); }},
    };
    for (const auto &press : presses) {
        store.setLastError(std::nullopt);
        press.press(store);
        EXPECT_TRUE(waitUntil([&] { return store.lastError() == kRefusal; })) << press.what;
    }
    // Reads on the views' behalf and the computer's audio are refused too.
    EXPECT_EQ(awaitError(store.refresh(YXCEvent::Refresh::status(Zone::main))), kRefusal);
    EXPECT_EQ(awaitError(store.refresh(YXCEvent::Refresh::playInfo())), kRefusal);
    store.startMacAudio();
    EXPECT_EQ(store.macAudio().state(),
              MacAudioForwarder::State::failed(kRefusal + QStringLiteral(" No computer audio was sent.")));

    // A poll asks who answers there, and no more.
    const qsizetype before = fake.requests().size();
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return fake.requests().size() > before && rig.time.waiting() == 2; }));
    EXPECT_TRUE(store.refusesReceiver());
    EXPECT_TRUE(onlyAskedWhoItIs());
}

TEST_F(ReceiverStoreRefusal, OnlyAPassingCheckEndsTheRefusalAndTheRegistrationThenGoesOutAtOnce)
{
    ReceiverStore &store = startRefused();
    ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }));
    // The registration's pause ends: the receiver is still refused, so it pauses again.
    rig.time.releaseOnly(Duration(kRegistrationRenewal));
    ASSERT_TRUE(waitUntil([&] {
        return std::count(rig.time.requested().begin(), rig.time.requested().end(), Duration(kRegistrationRenewal)) == 2
            && rig.time.waiting() == 2;
    }));
    EXPECT_FALSE(fake.registeredPort().has_value());

    // A connect that fails otherwise decides nothing about who answers there.
    const struct {
        const char *what;
        std::function<void(FakeReceiver &, bool)> breakIt;
        QString failure;
    } failures[] = {
        {"time-out", [](FakeReceiver &f, bool on) { f.setHang(on); }, QStringLiteral("The request timed out.")},
        {"HTTP error", [](FakeReceiver &f, bool on) { f.failWithHttpStatus(on ? 503 : 0); },
         QStringLiteral("The receiver answered with HTTP 503.")},
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.what);
        failure.breakIt(fake, true);
        rig.time.releasePoll();
        EXPECT_TRUE(waitUntil([&] { return store.connection() == ConnectionState::failed(failure.failure); },
                              std::chrono::seconds(10)));
        failure.breakIt(fake, false);
        ASSERT_TRUE(waitUntil([&] { return rig.time.waiting() == 2; }, std::chrono::seconds(10)));
        EXPECT_TRUE(store.refusesReceiver());
        store.setLastError(std::nullopt);
        store.togglePower();
        EXPECT_TRUE(waitUntil([&] { return store.lastError() == kRefusal; }));
        EXPECT_FALSE(fake.registeredPort().has_value());
        EXPECT_TRUE(onlyAskedWhoItIs());
    }

    // The saved receiver answers there again: the next connect passes the check, the paused
    // registration goes out without waiting for the end of its pause, and commands arrive.
    answerAsTheSavedReceiver();
    rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return store.connection().isConnected(); }));
    EXPECT_FALSE(store.refusesReceiver());
    ASSERT_TRUE(waitUntil([&] { return fake.registeredPort().has_value(); }));
    EXPECT_EQ(fake.registeredPort(), store.eventPort());

    fake.clearRequests();
    store.togglePower();
    ASSERT_TRUE(waitUntil([&] { return !commandLog(fake, false).isEmpty(); }));
    EXPECT_TRUE(commandLog(fake, false).front().startsWith(QLatin1String("main/setPower?power=")));
    EXPECT_EQ(awaitError(store.refresh(YXCEvent::Refresh::status(Zone::main))), std::nullopt);
    store.cancelTasks();
}
