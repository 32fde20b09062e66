// Every part that sends commands to the receiver (the views, the store's own commands, the
// API's control adapter, the AirPlay forwarder's volume control) goes through the store's
// write gate: nothing above the user's maximum volume reaches the receiver, and in read-only
// mode nothing reaches it at all.

#include "automation/ReceiverControlAdapter.h"
#include "macaudio/TransportVolumeControl.h"
#include "tests/store/ScriptedTransport.h"
#include "tests/store/StoreTestSupport.h"
#include "ui/Faceplate/SoundPanelModel.h"
#include "ui/Faceplate/VolumeSectionModel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tw;
using namespace tw::test;

namespace {

constexpr double kCapDB = -20.0;
constexpr qint64 kCapRaw = 121; // -20 dB on the fixture's 0..161 scale from -80.5 dB

struct Writer {
    const char *name;
    std::function<void(ReceiverStore &)> write;
};

// Each writer asks for more than the maximum where it can ask for a volume at all.
const std::vector<Writer> &writers()
{
    static const std::vector<Writer> all = {
        {"volume knob", [](ReceiverStore &s) { VolumeSectionModel(s).setVolume(16.5); }},
        {"power button", [](ReceiverStore &s) { VolumeSectionModel(s).togglePower(); }},
        {"sound panel", [](ReceiverStore &s) { SoundPanelModel(s).pressExtraBass(); }},
        {"store command, raw step", [](ReceiverStore &s) { s.send(YXCCommand::setVolume(Zone::main, 161)); }},
        {"store command, dB", [](ReceiverStore &s) { s.send(YXCCommand::setActualVolume(Zone::zone2, 16.5)); }},
        {"store input choice", [](ReceiverStore &s) { s.setInput(QStringLiteral("spotify")); }},
        {"API volume", [](ReceiverStore &s) {
             ReceiverControlAdapter adapter(s);
             awaitError(adapter.setVolume(16.5, ReceiverAPI::Zone::main));
         }},
        {"API playback", [](ReceiverStore &s) {
             ReceiverControlAdapter adapter(s);
             awaitError(adapter.playback(ReceiverAPI::PlaybackAction::next, ReceiverAPI::Zone::main));
         }},
        {"AirPlay forwarder volume", [](ReceiverStore &s) {
             TransportVolumeControl control(s.transport(), Zone::main);
             awaitError(control.lowerVolume(160)); // the fixture zone reports 161
         }},
        {"AirPlay forwarder mute", [](ReceiverStore &s) {
             TransportVolumeControl control(s.transport(), Zone::main);
             awaitError(control.setMute(true));
         }},
    };
    return all;
}

bool aboveCap(const YXCCommand &command)
{
    switch (command.kind()) {
    case YXCCommand::Kind::setVolume:
        return command.level() > kCapRaw;
    case YXCCommand::Kind::setActualVolume:
        return !(command.dB() <= kCapDB);
    default:
        return false;
    }
}

class EveryWriter : public ::testing::TestWithParam<bool> {
protected:
    ReceiverStore &started(bool readOnly)
    {
        receiver->readOnly = readOnly;
        // The main zone at the top of its range, so the forwarder has something to lower.
        receiver->replies.insert(QStringLiteral("main/getStatus"),
                                 R"({"response_code":0,"power":"on","volume":161,"mute":false,"input":"hdmi1"})");
        rig.storeOptions.transport = receiver;
        rig.settings.settings.setHost(QStringLiteral("127.0.0.1")); // nothing is sent there
        rig.settings.settings.setMaxVolumeDB(kCapDB);
        ReceiverStore &store = rig.make();
        await(store.start());
        return store;
    }

    std::shared_ptr<ScriptedTransport> receiver = std::make_shared<ScriptedTransport>(fixturesFolder());
    StoreRig rig;
};

} // namespace

TEST_P(EveryWriter, NothingAboveTheCapAndNothingReadOnlyReachesTheReceiver)
{
    const bool readOnly = GetParam();
    ReceiverStore &store = started(readOnly);
    for (const Writer &writer : writers()) {
        SCOPED_TRACE(writer.name);
        receiver->sent.clear();
        rig.time.advanceThrottle(1.0);
        writer.write(store);
        rig.time.fireTrailing();
        QTest::qWait(5); // the store's own sends run as tasks of their own
        if (readOnly) {
            EXPECT_TRUE(receiver->sent.isEmpty());
            continue;
        }
        EXPECT_FALSE(receiver->sent.isEmpty()) << "the writer sent nothing, so the case shows nothing";
        for (const YXCCommand &command : std::as_const(receiver->sent))
            EXPECT_FALSE(aboveCap(command)) << command.path().toStdString() << " " << command.level() << " "
                                            << command.dB();
    }
}

INSTANTIATE_TEST_SUITE_P(WritableAndReadOnly, EveryWriter, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "readOnly" : "writable"; });
