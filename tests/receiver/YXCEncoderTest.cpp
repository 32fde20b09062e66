// The snake-case encoder writes what the decoder reads back to an equal value.
#include "receiver/DeviceInfo.h"
#include "receiver/Features.h"
#include "receiver/NameText.h"
#include "receiver/NetworkStatus.h"
#include "receiver/PlayInfo.h"
#include "receiver/SignalInfo.h"
#include "receiver/YXCDecoder.h"
#include "receiver/YXCEncoder.h"
#include "receiver/ZoneStatus.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace tw;

namespace {

// Encodes receiver models to JSON, decodes the bytes again and expects an equal value, printing
// the JSON when that fails. A key misspelled alike on both sides would still round-trip, so one
// test also checks the written key names directly. The models must hold only what the decoder
// keeps: it drops unknown or repeated zones, for instance.
template <class T>
void expectRoundTrip(const T &value)
{
    const QByteArray json = YXCEncoder::encode(value);
    EXPECT_EQ(YXCDecoder::decode<T>(json), value) << json.toStdString();
}

TEST(YXCEncoder, WritesSnakeCaseKeysAndLeavesAbsentFieldsOut)
{
    ZoneStatus status;
    status.power = "on";
    status.surroundAi = true;
    status.toneControl = ToneControl{"manual", std::nullopt, 3};
    status.actualVolume = ActualVolume{"db", -20.5, "dB"};
    const QJsonObject object = YXCEncoder::encodeObject(status);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
    // order of assignment.
    EXPECT_EQ(object.keys(), (QStringList{"actual_volume", "power", "surround_ai", "tone_control"}));
    // The bass is nullopt and must be left out altogether, not written as null.
    EXPECT_EQ(object["tone_control"].toObject().keys(), (QStringList{"mode", "treble"}));
    EXPECT_EQ(object["actual_volume"]["value"].toDouble(), -20.5);
    EXPECT_EQ(YXCEncoder::encodeObject(ZoneStatus{}), QJsonObject{});
    expectRoundTrip(status);
}

TEST(YXCEncoder, EveryModelRoundTripsFullyPopulated)
{
    expectRoundTrip(DeviceInfo{0, "RX-V685", "00A0DE", 1.96, 2.11});
    expectRoundTrip(NetworkStatus{0, "Living room"});

    ZoneStatus status{0,    "standby", 121, true, 161,  "hdmi1", "TV", "straight", false, true,
                      ToneControl{"manual", -12, 12}, 2, -4, ActualVolume{"db", -80.5, "dB"},
                      false, true};
    expectRoundTrip(status);

    PlayInfo play{0, "spotify", "play", 61, 245, "Artist", "Album", "Track",
                  "/YamahaRemoteControl/AlbumART/AlbumART8546.jpg", 8546};
    expectRoundTrip(play);

    NameText names{0, QList<IDText>{{"main", "Living"}, {"zone2", "Kitchen"}},
                   QList<IDText>{{"hdmi1", "TV"}}, QList<IDText>{}};
    expectRoundTrip(names);

    Features features;
    features.responseCode = 0;
    features.system.funcList = {"wired_lan", "wireless_lan"};
    features.system.zoneNum = 2;
    features.system.inputList = {InputFeature{"hdmi1", true, false, std::nullopt, "none"},
                                 InputFeature{"spotify", false, true, true, "netusb"}};
    // The repeated "volume" step with a step of -1 must survive: range steps are filtered by id,
    // but neither duplicates nor odd numbers are removed.
    ZoneFeatures main{"main", {"power", "volume"}, {"hdmi1", "spotify"}, QList<QString>{"straight"},
                      std::nullopt,
                      {RangeStep{"volume", 0, 161, 1}, RangeStep{"actual_volume_db", -80.5, 16.5, 0.5},
                       RangeStep{"volume", 0, 0, -1}}};
    // One optional list is absent and the other empty. They must come back different, which works
    // only if the absent one writes no key.
    ZoneFeatures zone2{"zone2", {}, {}, std::nullopt, QList<QString>{}, {}};
    features.zone = {main, zone2};
    expectRoundTrip(features);

    SignalInfo signal{0, SignalInfo::Audio{0, "DTS:X", "48 kHz", "24 bit", 1509}};
    expectRoundTrip(signal);
    // With nothing set, the decoder must accept the result and leave the fields absent.
    expectRoundTrip(SignalInfo{});
}

TEST(YXCEncoder, LargeIntegersAndFractionsSurvive)
{
    PlayInfo play;
    // Going through a double would give 9007199254740992, one less.
    play.albumartId = 9007199254740993; // beyond a double's exact integers
    // The smallest 64-bit integer. Its digits without the sign do not fit a signed 64-bit literal,
    // hence the subtraction.
    play.totalTime = -9223372036854775807 - 1;
    expectRoundTrip(play);
    DeviceInfo info;
    // The sum is 0.30000000000000004, so writing too few digits would read back as 0.3 and fail.
    info.systemVersion = 0.1 + 0.2;
    info.apiVersion = -0.0;
    expectRoundTrip(info);
}

} // namespace
