// Reading rules of the reply decoder: key rule, strict and tolerant places, error messages.
#include "receiver/DeviceInfo.h"
#include "receiver/Features.h"
#include "receiver/NameText.h"
#include "receiver/PlayInfo.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/YXCDecoder.h"
#include "receiver/ZoneStatus.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tw;

namespace {

// The decoder's message for a body, or "ok" when it reads.
template <class T>
QString messageFor(const QByteArray &body)
{
    try {
        // The value is dropped, since only success or failure matters here. Exceptions other than
        // YXCDecodingError are not caught and fail the running test.
        YXCDecoder::decode<T>(body);
        return QStringLiteral("ok");
    } catch (const YXCDecodingError &error) {
        return error.message();
    }
}

// The std::function hides which type is decoded, so rows for ZoneStatus, Envelope, DeviceInfo and
// PlayInfo fit in one table.
struct MessageCase {
    const char *name;
    std::function<QString(const QByteArray &)> decode;
    QByteArray body;
    QString message;
};

TEST(YXCDecoder, FailureMessagesNameTheKeyPath)
{
    const auto status = &messageFor<ZoneStatus>;
    const auto envelope = &messageFor<YXCDecoder::Envelope>;
    // Two wordings must stay apart. A value of the wrong JSON type is "invalid 'volume'", while a
    // number that does not fit the integer, such as 1.5 or 1e300, is "invalid JSON at" its key.
    // Text that does not parse has an empty path, even if it breaks off after a good key. The
    // envelope insists on response_code and tells missing from null, whereas a null power in a
    // status simply counts as absent.
    const MessageCase cases[] = {
        {"string volume", status, R"({"volume":"12"})", "invalid 'volume'"},
        {"string bass", status, R"({"tone_control":{"bass":"x"}})", "invalid 'tone_control.bass'"},
        {"tone control not an object", status, R"({"tone_control":[1]})", "invalid 'tone_control'"},
        {"fraction in an integer", status, R"({"volume":1.5})", "invalid JSON at 'volume'"},
        {"integer beyond 64 bits", status, R"({"max_volume":1e300})", "invalid JSON at 'max_volume'"},
        {"bool as number", status, R"({"mute":1})", "invalid 'mute'"},
        {"nested double as text", status, R"({"actual_volume":{"value":"-20"}})",
         "invalid 'actual_volume.value'"},
        {"not JSON", status, "volume=12", "invalid JSON at ''"},
        {"empty body", status, "", "invalid JSON at ''"},
        {"truncated", status, R"({"volume":1)", "invalid JSON at ''"},
        {"top-level array", status, "[]", "invalid ''"},
        {"top-level scalar", status, "12", "invalid ''"},
        {"no response code", envelope, "{}", "missing 'response_code'"},
        {"null response code", envelope, R"({"response_code":null})", "null 'response_code'"},
        {"text response code", envelope, R"({"response_code":"0"})", "invalid 'response_code'"},
        {"good envelope", envelope, R"({"response_code":3,"x":1})", "ok"},
        {"null power is absent", status, R"({"power":null})", "ok"},
        {"unknown keys ignored", status, R"({"power":"on","whatever":{"a":[1]}})", "ok"},
        {"device info version as text", &messageFor<DeviceInfo>, R"({"api_version":"2.1"})",
         "invalid 'api_version'"},
        {"play info", &messageFor<PlayInfo>, R"({"albumart_id":"7"})", "invalid 'albumart_id'"},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.decode(c.body), c.message);
    }
}

TEST(YXCDecoder, ReadErrorTurnsDecodingErrorsIntoUnreadableAndPassesOthers)
{
    try {
        YXCDecoder::decode<ZoneStatus>(R"({"volume":"12"})");
        // Reached only if the bad body was accepted. FAIL records that and returns, so the test
        // cannot pass without an exception.
        FAIL();
    } catch (...) {
        // readError takes and returns an exception_ptr, so the result has to be rethrown before
        // its type and content can be looked at.
        const std::exception_ptr mapped = YXCDecoder::readError(std::current_exception(), "main/getStatus");
        // Only YXCError is caught here. If the mapping left the decoding error as it was, it would
        // escape the test body and be reported as a failure.
        try {
            std::rethrow_exception(mapped);
        } catch (const YXCError &error) {
            EXPECT_EQ(error, YXCError::unreadable("main/getStatus", "invalid 'volume'"));
            EXPECT_EQ(error.errorDescription(),
                      QString::fromUtf8("Couldn\u2019t read main/getStatus: invalid 'volume'"));
        }
    }
    // An error that is already a YXCError must come back unchanged, without being wrapped as
    // unreadable for path "p".
    const auto other = std::make_exception_ptr(YXCError::http(500));
    try {
        std::rethrow_exception(YXCDecoder::readError(other, "p"));
    } catch (const YXCError &error) {
        EXPECT_EQ(error, YXCError::http(500));
    }
}

TEST(YXCDecoder, KeyRuleAndKeyPath)
{
    // Underscores at either end stay, the words between are lowercased and joined with capitals,
    // and empty words vanish: "_private_key_" gives "_privateKey_" and "a__b" gives "aB". A key
    // without underscores keeps its case, as does one made of underscores alone.
    const std::pair<const char *, const char *> keys[] = {
        {"response_code", "responseCode"}, {"albumart_url", "albumartUrl"},
        {"surround_ai", "surroundAi"},     {"Tone_CONTROL", "toneControl"},
        {"power", "power"},                {"maxVolume", "maxVolume"},
        {"_private_key_", "_privateKey_"}, {"a__b", "aB"},
        {"___", "___"},                    {"", ""},
    };
    for (const auto &[key, field] : keys)
        EXPECT_EQ(YXCDecoder::fieldNameForKey(key), QString::fromLatin1(field)) << key;
    // Goes the other way, from field names back to reply keys joined by dots, so that messages
    // show the names found in the reply.
    EXPECT_EQ(YXCDecoder::keyPath({"toneControl", "bass"}), "tone_control.bass");
    EXPECT_EQ(YXCDecoder::keyPath({"surroundAi"}), "surround_ai");
    EXPECT_EQ(YXCDecoder::keyPath({}), "");
    // A key without underscores is compared as it stands.
    EXPECT_FALSE(YXCDecoder::decode<ZoneStatus>(R"({"Power":"on"})").power.has_value());
    // The underscore makes the key rule apply, so "Max_Volume" is lowercased and becomes
    // maxVolume, unlike "Power" above.
    EXPECT_EQ(YXCDecoder::decode<ZoneStatus>(R"({"Max_Volume":161})").maxVolume, 161);
}

TEST(YXCDecoder, StatusReadsEveryField)
{
    const ZoneStatus status = YXCDecoder::decode<ZoneStatus>(R"({
        "response_code":0,"power":"on","volume":121,"mute":false,"max_volume":161,
        "input":"hdmi1","input_text":"TV","sound_program":"straight","pure_direct":false,
        "enhancer":true,"tone_control":{"mode":"manual","bass":-2,"treble":3},
        "dialogue_level":1,"subwoofer_volume":-4,
        "actual_volume":{"mode":"db","value":-20.0,"unit":"dB"},"extra_bass":true,
        "surround_ai":false})");
    // Filled by name and compared as a whole, so a value read into the wrong field fails too. A
    // new status field should be added both to the body above and here.
    ZoneStatus expected;
    expected.responseCode = 0;
    expected.power = "on";
    expected.volume = 121;
    expected.mute = false;
    expected.maxVolume = 161;
    expected.input = "hdmi1";
    expected.inputText = "TV";
    expected.soundProgram = "straight";
    expected.pureDirect = false;
    expected.enhancer = true;
    expected.toneControl = ToneControl{"manual", -2, 3};
    expected.dialogueLevel = 1;
    expected.subwooferVolume = -4;
    expected.actualVolume = ActualVolume{"db", -20.0, "dB"};
    expected.extraBass = true;
    expected.surroundAi = false;
    EXPECT_EQ(status, expected);
}

TEST(YXCDecoder, FeaturesKeepFirstMainAndZone2AndEmptySystemWhenAbsent)
{
    // Of four entries one survives: zone3 is not a known zone, the second main is a duplicate, and
    // the last has no id.
    const Features features = YXCDecoder::decode<Features>(R"({"response_code":0,"zone":[
        {"id":"zone3"},{"id":"main"},{"id":"main","func_list":["power"]},{"func_list":[]}]})");
    ASSERT_EQ(features.zone.size(), 1);
    EXPECT_EQ(features.zone[0].id, "main");
    // The dropped duplicate had a func_list, so an empty list proves that the first main was kept
    // and that the two were not merged.
    EXPECT_TRUE(features.zone[0].funcList.isEmpty());
    EXPECT_EQ(features.system, SystemFeatures{});
    // The order of the reply is kept; main is not moved to the front.
    EXPECT_EQ(YXCDecoder::decode<Features>(R"({"zone":[{"id":"zone2"},{"id":"main"}]})").zones(),
              (QList<Zone>{Zone::zone2, Zone::main}));
}

TEST(YXCDecoder, UnreadableSystemPartBecomesEmpty)
{
    // In the third body only zone_num has the wrong type, yet the readable func_list and
    // input_list are lost with it. The system part is read whole or not at all.
    const char *bodies[] = {
        R"({"system":null})", R"({"system":5})",
        R"({"system":{"func_list":["wired_lan"],"zone_num":"2","input_list":[{"id":"hdmi1"}]}})",
    };
    for (const char *body : bodies) {
        const Features features = YXCDecoder::decode<Features>(body);
        EXPECT_EQ(features.system, SystemFeatures{}) << body;
    }
    // List elements are judged one by one, unlike the part as a whole: the 5 is left out of
    // func_list, and the inputs without an id or with a numeric play_info_type are left out of
    // input_list.
    const Features good = YXCDecoder::decode<Features>(
        R"({"system":{"func_list":["a",5,"b"],"zone_num":2,"input_list":[{"id":"hdmi1","rename_enable":true},{"x":1},{"id":"usb","play_info_type":7}]}})");
    EXPECT_EQ(good.system.funcList, (QList<QString>{"a", "b"}));
    EXPECT_EQ(good.system.zoneNum, 2);
    ASSERT_EQ(good.system.inputList.size(), 1);
    EXPECT_EQ(good.system.inputList[0].renameEnable, true);
    EXPECT_EQ(good.inputFeature("hdmi1")->id, "hdmi1");
    EXPECT_FALSE(good.inputFeature("HDMI1").has_value());
}

TEST(YXCDecoder, RangeStepsAreFilteredAndDefaulted)
{
    // Four of six steps remain. "bogus" goes for its unknown id and dialogue_level for its text
    // minimum. A step that is absent or null becomes 1.
    const Features features = YXCDecoder::decode<Features>(R"({"zone":[{"id":"main","range_step":[
        {"id":"volume","min":0,"max":161,"step":1},{"id":"bogus","min":0,"max":1},
        {"id":"actual_volume_db","min":-80.5,"max":16.5,"step":0.5},
        {"id":"tone_control","max":12},{"id":"balance","min":-1,"max":1,"step":null},
        {"id":"dialogue_level","min":"0","max":3}]}]})");
    // value() throws if main is missing, which fails the test before the indexing below.
    const ZoneFeatures zone = features.zoneFeatures(Zone::main).value();
    ASSERT_EQ(zone.rangeStep.size(), 4);
    EXPECT_EQ(zone.rangeStep[0], (RangeStep{"volume", 0, 161, 1}));
    EXPECT_EQ(zone.rangeStep[1], (RangeStep{"actual_volume_db", -80.5, 16.5, 0.5}));
    // The reply gave a maximum of 12 but no minimum. Half a range is not kept, so both ends become
    // 0.
    EXPECT_EQ(zone.rangeStep[2], (RangeStep{"tone_control", 0, 0, 1}));
    EXPECT_EQ(zone.rangeStep[3], (RangeStep{"balance", -1, 1, 1}));
    EXPECT_EQ(zone.rangeStepWithID("actual_volume_db")->step, 0.5);
    EXPECT_FALSE(zone.rangeStepWithID("bogus").has_value());
    EXPECT_FALSE(features.zoneFeatures(Zone::zone2).has_value());
}

TEST(YXCDecoder, ListsIfPresentTellAbsentFromUnreadable)
{
    // For the optional lists an absent key stays nullopt, while null or a value of the wrong type
    // gives an empty list. Callers can thus tell "not reported" from "nothing usable".
    const Features features = YXCDecoder::decode<Features>(R"({"zone":[
        {"id":"main","tone_control_mode_list":["manual",1]},
        {"id":"zone2","sound_program_list":null,"tone_control_mode_list":5}]})");
    const ZoneFeatures main = features.zone[0];
    const ZoneFeatures zone2 = features.zone[1];
    EXPECT_FALSE(main.soundProgramList.has_value());
    EXPECT_EQ(main.toneControlModeList, (QList<QString>{"manual"}));
    EXPECT_EQ(zone2.soundProgramList, QList<QString>{});
    EXPECT_EQ(zone2.toneControlModeList, QList<QString>{});
    EXPECT_TRUE(zone2.inputList.isEmpty());
}

TEST(YXCDecoder, NameTextUsesIdWhenTextMissingAndListsAlwaysPresent)
{
    // A missing or null text falls back to the id, so usb is shown as "usb". An entry without an
    // id, or with a number as its text, is dropped.
    const NameText names = YXCDecoder::decode<NameText>(R"({"input_list":[
        {"id":"hdmi1","text":"TV"},{"id":"usb"},{"text":"no id"},{"id":"av1","text":null},
        {"id":"av2","text":5}],"zone_list":7})");
    EXPECT_EQ(names.inputList, (QList<IDText>{{"hdmi1", "TV"}, {"usb", "usb"}, {"av1", "av1"}}));
    EXPECT_EQ(names.zoneList, QList<IDText>{});
    // The key is absent here, yet the list is present and empty, unlike the optional lists of a
    // zone's features.
    EXPECT_EQ(names.soundProgramList, QList<IDText>{});
    EXPECT_EQ(names.zoneName(Zone::main), std::nullopt);
    EXPECT_EQ(NameText::textForID("hdmi1", names.inputList), "TV");
    EXPECT_EQ(NameText::textForID("HDMI1", names.inputList), std::nullopt);
    EXPECT_EQ(NameText::textForID("hdmi1", std::nullopt), std::nullopt);
    // Names are found by id and not by position, and the first of two main entries wins over
    // "Dup".
    const NameText zones = YXCDecoder::decode<NameText>(
        R"({"zone_list":[{"id":"zone2","text":"Kitchen"},{"id":"main","text":"Living"},{"id":"main","text":"Dup"}]})");
    EXPECT_EQ(zones.zoneName(Zone::main), "Living");
    EXPECT_EQ(zones.zoneName(Zone::zone2), "Kitchen");
    EXPECT_EQ(NameText{}.zoneName(Zone::main), std::nullopt);
}

// A repeated reply is taken from the last read; any other bytes for the path are read anew,
// and a reply that fails fails every time.
TEST(ReceiverTransport, RepeatedRepliesReadAsBeforeAndChangedOnesAnew)
{
    const QString path = QStringLiteral("main/getStatus");
    const QByteArray on = R"({"power":"on","volume":40})";
    const QByteArray standby = R"({"power":"standby","volume":40})";
    // Plain decoding treats power as optional, but decodeReply must refuse a status without it.
    const QByteArray noPower = R"({"volume":40})";
    const auto powerOf = [&](const QByteArray &reply) {
        return ReceiverTransport::decodeReply<ZoneStatus>(reply, path).power.value_or(QString());
    };
    EXPECT_EQ(powerOf(on), "on");
    EXPECT_EQ(powerOf(on), "on");
    EXPECT_EQ(powerOf(standby), "standby");
    // Asked twice so that a failed read cannot be remembered and handed out as a result the second
    // time.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(powerOf(noPower), YXCError);
    EXPECT_EQ(powerOf(on), "on");
    // Another path with the same bytes is its own read.
    EXPECT_THROW(ReceiverTransport::decodeReply<DeviceInfo>(on, QStringLiteral("system/getDeviceInfo")), YXCError);
}

TEST(PlayInfo, HasContentWhenTrackOrElseArtistIsNonEmpty)
{
    // An empty text counts the same as an absent one: an empty track with artist "A" has content,
    // and two empty texts have none.
    struct Case {
        std::optional<QString> track, artist;
        bool expected;
    };
    const Case cases[] = {
        {QString(""), std::nullopt, false}, {std::nullopt, QString("A"), true},
        {QString("T"), std::nullopt, true}, {std::nullopt, std::nullopt, false},
        {QString(""), QString(""), false},  {QString(""), QString("A"), true},
    };
    for (const Case &c : cases) {
        PlayInfo info;
        info.track = c.track;
        info.artist = c.artist;
        // Prints "-" for an absent track, so a failing row can be told from one with an empty
        // track.
        EXPECT_EQ(info.hasContent(), c.expected) << c.track.value_or("-").toStdString();
    }
}

} // namespace
