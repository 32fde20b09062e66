// The write gate in front of the store's transport: read-only refusals, the volume cap on the
// zone's scale, what it does once the limits it was built with are gone, and a receiver that
// the device check refused.

#include "ScriptedTransport.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

constexpr double kCapDB = -20.0;
// A raw step is half a decibel here: -80.5 + 121 * 0.5 = -20.
constexpr qint64 kCapRaw = 121; // -20 dB on the fixture's 0..161 scale from -80.5 dB

// The tests share one scripted receiver and read its records to see what got past the gate.
// Anything that should shape the connect, such as readOnly or a missing reply, has to be set on
// the receiver before started() is called.
class WriteGateTest : public ::testing::Test {
protected:
    ReceiverStore &started()
    {
        // The first link uses the receiver the test holds. A reconnect goes through the factory,
        // whose transports are new objects, so commands sent over those never show up in
        // receiver->sent.
        rig.storeOptions.transport = receiver;
        rig.storeOptions.transportFactory = [](const QString &) {
            return std::make_shared<ScriptedTransport>(fixturesFolder());
        };
        rig.settings.settings.setHost(QStringLiteral("127.0.0.1")); // nothing is sent there
        rig.settings.settings.setMaxVolumeDB(kCapDB);
        ReceiverStore &store = rig.make();
        await(store.start());
        return store;
    }
    // What reached the receiver for one command sent through the gate, or the refusal.
    QString outcome(ReceiverTransport &gate, const YXCCommand &command)
    {
        // Commands from the connect or an earlier case would otherwise be counted as this one's.
        receiver->sent.clear();
        if (const std::optional<QString> error = awaitError(gate.send(command)))
            return QStringLiteral("refused: ") + *error;
        // A lost or doubled command comes back as a text such as "0 commands", which then shows in
        // the failed comparison.
        if (receiver->sent.size() != 1)
            return QStringLiteral("%1 commands").arg(receiver->sent.size());
        const YXCCommand &sent = receiver->sent.front();
        return sent == command ? QStringLiteral("as sent") : QStringLiteral("became ") + describe(sent);
    }
    // The wrapper turns the call into a Task<void>, the type the call table of the last test
    // needs. The command is taken by value so that the coroutine owns it while suspended; the gate
    // is a reference and must outlive the task.
    static QCoro::Task<void> fetchIgnoringReply(ReceiverTransport &gate, YXCCommand command)
    {
        co_await gate.fetchData(std::move(command));
    }
    static QCoro::Task<void> artIgnoringImage(ReceiverTransport &gate, QString path)
    {
        co_await gate.albumArt(std::move(path));
    }
    // Gives a text such as "main/setVolume?volume=121", with the items in the command's own order.
    // The question mark is there even when a command has no items.
    static QString describe(const YXCCommand &command)
    {
        QStringList items;
        for (const auto &[name, value] : command.queryItems())
            items << name + QLatin1Char('=') + value;
        return command.path() + QLatin1Char('?') + items.join(QLatin1Char('&'));
    }

    std::shared_ptr<ScriptedTransport> receiver = std::make_shared<ScriptedTransport>(fixturesFolder());
    StoreRig rig;
};

} // namespace

TEST_F(WriteGateTest, VolumeCommandsLeaveAtOrBelowTheCap)
{
    ReceiverStore &store = started();
    ReceiverTransport &gate = *store.transport();
    const struct {
        YXCCommand command;
        QString outcome;
    } cases[] = {
        {YXCCommand::setVolume(Zone::main, 161), "became main/setVolume?volume=" + QString::number(kCapRaw)},
        {YXCCommand::setVolume(Zone::zone2, kCapRaw + 1), "became zone2/setVolume?volume=" + QString::number(kCapRaw)},
        {YXCCommand::setVolume(Zone::main, kCapRaw), "as sent"},
        {YXCCommand::setActualVolume(Zone::main, 16.5), "became main/setActualVolume?mode=db&value=-20.0"},
        {YXCCommand::setActualVolume(Zone::main, -20.0), "as sent"},
        {YXCCommand::setActualVolume(Zone::main, -45.5), "as sent"},
        {YXCCommand::setMute(Zone::main, false), "as sent"},
        {YXCCommand::setPower(Zone::main, PowerState::on), "as sent"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcome(gate, c.command), c.outcome) << describe(c.command).toStdString();

    // A lower maximum holds from the next command on.
    rig.settings.settings.setMaxVolumeDB(-40.0);
    // The same gate now lowers a value it passed above: (-40 + 80.5) / 0.5 = 81. The maximum is
    // thus looked up for each command, not kept from the connect.
    EXPECT_EQ(outcome(gate, YXCCommand::setVolume(Zone::main, kCapRaw)), QStringLiteral("became main/setVolume?volume=81"));
}

TEST_F(WriteGateTest, ReadOnlyRefusesEveryWriteBeforeTheReceiverAndLetsReadsThrough)
{
    receiver->readOnly = true;
    ReceiverStore &store = started();
    ReceiverTransport &gate = *store.transport();
    EXPECT_TRUE(gate.isReadOnly());
    for (const YXCCommand &command : {YXCCommand::setPower(Zone::main, PowerState::on),
                                      YXCCommand::setVolume(Zone::zone2, 10), YXCCommand::setInput(Zone::main, "tuner"),
                                      YXCCommand::setPlayback(PlaybackAction::next)}) {
        // Both ways out of the gate are tried, since a write handed to fetchData would reach the
        // receiver just as send does.
        EXPECT_EQ(outcome(gate, command), QStringLiteral("refused: Read-only mode blocked ") + command.path() + ".");
        // Drops what the connect and the send logged, so the check below judges the fetch alone.
        receiver->log.clear();
        EXPECT_EQ(awaitError(fetchIgnoringReply(gate, command)), QStringLiteral("Read-only mode blocked ") + command.path() + ".");
        EXPECT_TRUE(receiver->log.isEmpty());
    }
    EXPECT_TRUE(await(gate.fetch<ZoneStatus>(YXCCommand::getStatus(Zone::main))).power);
}

TEST_F(WriteGateTest, WithoutTheZonesScaleOnlyDecibelsLeaveAndThoseAtTheMaximum)
{
    // Without this reply the store connects but learns no features, and so no volume range.
    receiver->replies.remove(QStringLiteral("system/getFeatures"));
    ReceiverStore &store = started();
    ASSERT_FALSE(store.features());
    ReceiverTransport &gate = *store.transport();
    // On the fixture's scale raw 10 would be -75.5 dB, far below the cap. It is refused all the
    // same, because without a scale the gate cannot compare it with a maximum in decibels.
    EXPECT_EQ(outcome(gate, YXCCommand::setVolume(Zone::main, 10)),
              QStringLiteral("refused: The receiver reported no volume range for main."));
    // Decibels compare with the maximum directly, so this one is lowered instead of refused.
    EXPECT_EQ(outcome(gate, YXCCommand::setActualVolume(Zone::main, 0.0)),
              QStringLiteral("became main/setActualVolume?mode=db&value=-20.0"));
}

TEST_F(WriteGateTest, AGateOutlivingItsLinkKnowsNoScaleAndSendsNothing)
{
    ReceiverStore &store = started();
    // The shared pointer keeps the old gate alive after the store has moved on to another.
    const std::shared_ptr<ReceiverTransport> old = store.transport();
    store.reconnect(); // another transport: the features and the device check now belong to it
    ASSERT_NE(store.transport(), old);
    // The volume limit is checked before the link: a raw volume fails for want of a scale, while
    // the decibel and mute commands below get as far as the changed connection.
    EXPECT_EQ(outcome(*old, YXCCommand::setVolume(Zone::main, 10)),
              QStringLiteral("refused: The receiver reported no volume range for main."));
    EXPECT_EQ(outcome(*old, YXCCommand::setActualVolume(Zone::main, 0.0)),
              QStringLiteral("refused: The connection to the receiver changed, so the request was not sent."));
    EXPECT_EQ(outcome(*old, YXCCommand::setMute(Zone::main, true)),
              QStringLiteral("refused: The connection to the receiver changed, so the request was not sent."));

    rig.store->cancelTasks();
    rig.store.reset(); // nobody can tell the maximum, nor who answers there, any more
    // -60 dB is under any maximum used here, so the refusal is not about volume. With the store
    // gone, the gate answers as it does for a receiver that failed the device check.
    for (const YXCCommand &command : {YXCCommand::setActualVolume(Zone::main, -60.0), YXCCommand::setMute(Zone::main, true)})
        EXPECT_EQ(outcome(*old, command), QStringLiteral("refused: The saved address belongs to another receiver."));
}

TEST_F(WriteGateTest, ARefusedReceiverIsAskedWhoItIsAndNothingElse)
{
    bool refused = true;
    // Built by hand, without a store, so the test can switch the device check's verdict. The limit
    // has no scale, only the maximum, which is enough for the -30 dB command to pass later.
    WriteGate gate(
        receiver, [](Zone) { return std::optional<VolumeLimit>(VolumeLimit{std::nullopt, kCapDB}); },
        [&refused] { return refused; });
    receiver->art.insert(QStringLiteral("/cover.jpg"), QImage(2, 2, QImage::Format_RGBA8888_Premultiplied));
    // The table holds functions, not tasks, because it is run twice and a task runs only once.
    const struct {
        const char *what;
        std::function<QCoro::Task<void>()> call;
    } calls[] = {
        {"status read", [&] { return fetchIgnoringReply(gate, YXCCommand::getStatus(Zone::main)); }},
        {"features read", [&] { return fetchIgnoringReply(gate, YXCCommand::getFeatures()); }},
        {"command", [&] { return gate.send(YXCCommand::setPower(Zone::main, PowerState::on)); }},
        {"volume", [&] { return gate.send(YXCCommand::setActualVolume(Zone::main, -30.0)); }},
        {"registration", [&] { return gate.subscribe(41100); }},
        {"cover", [&] { return artIgnoringImage(gate, QStringLiteral("/cover.jpg")); }},
    };
    for (const auto &c : calls)
        EXPECT_EQ(awaitError(c.call()), QStringLiteral("The saved address belongs to another receiver.")) << c.what;
    // Commands, event registrations and cover requests are recorded separately, so all three
    // records must be empty.
    EXPECT_TRUE(receiver->log.isEmpty()) << receiver->log.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(receiver->ports.isEmpty());
    EXPECT_TRUE(receiver->artRequests.isEmpty());

    // Each connect checks the receiver again with its device information.
    EXPECT_TRUE(await(gate.fetch<DeviceInfo>(YXCCommand::getDeviceInfo())).modelName);
    EXPECT_EQ(receiver->log, QStringList{QStringLiteral("system/getDeviceInfo")});

    // The gate asks for the verdict on each call, so the same object lets everything through from
    // here on.
    refused = false;
    for (const auto &c : calls)
        EXPECT_EQ(awaitError(c.call()), std::nullopt) << c.what;
    // The wrapper in the table drops the image, so its arrival is checked here.
    EXPECT_TRUE(await(gate.albumArt(QStringLiteral("/cover.jpg"))).has_value());
}
