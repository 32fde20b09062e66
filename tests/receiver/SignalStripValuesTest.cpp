// Signal information texts, format lamps and the strip's values.
#include "receiver/SignalStripValues.h"
#include "receiver/YXCDecoder.h"
#include "receiver/YXCEncoder.h"
#include "tests/receiver/ModelPrinters.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// The table compares with the product's own constant, so a change of the placeholder text needs no
// edit here.
const QString dash = kNoSignalValue;

// The response code is fixed at 0 and the fifth audio field stays empty. A case that needs
// something else changes the result afterwards, as the tolerant decoding test does.
SignalInfo withAudio(std::optional<qint64> error, std::optional<QString> format,
                     std::optional<QString> fs, std::optional<QString> bit)
{
    return SignalInfo{0, SignalInfo::Audio{error, format, fs, bit, std::nullopt}};
}

struct StripCase {
    const char *name;
    std::optional<SignalInfo> info;
    bool active;
    QString format, sampleRate, bitDepth;
    QSet<FormatLight> lights;
};

// The format decides for the whole strip: when it is absent, blank, "---" or "0", the rate and
// depth are hidden too, even if they hold good text. A placeholder in the sample rate hides just
// that rate, so format "PCM" with fs "0" and bit " 16 bit " still shows "PCM" and "16 bit".
TEST(SignalStripValues, Table)
{
    using L = FormatLight;
    const StripCase cases[] = {
        {"no info, active", std::nullopt, true, dash, dash, dash, {}},
        {"inactive hides everything", SignalInfo::sample("dtsx"), false, dash, dash, dash, {}},
        {"pcm sample", SignalInfo::sample("pcm"), true, "PCM", "44.1 kHz", dash, {L::pcm}},
        {"dtsx sample", SignalInfo::sample("dtsx"), true, "DTS:X", "48 kHz", "24 bit", {L::dts, L::dtsX}},
        {"atmos sample", SignalInfo::sample("atmos"), true, "Dolby Atmos", "48 kHz", "24 bit",
         {L::dolby, L::atmos}},
        {"trimmed, case kept", withAudio(0, QString("  dts:x \n"), QString("48 kHz"), std::nullopt), true,
         "dts:x", "48 kHz", dash, {L::dts, L::dtsX}},
        {"placeholder ---", withAudio(0, QString("---"), QString("48 kHz"), QString("24 bit")), true,
         dash, dash, dash, {}},
        {"placeholder 0", withAudio(std::nullopt, QString("0"), QString("48 kHz"), QString("24 bit")),
         true, dash, dash, dash, {}},
        {"only spaces", withAudio(0, QString("   "), QString("48 kHz"), QString("24 bit")), true, dash,
         dash, dash, {}},
        {"error blanks everything", withAudio(2, QString("PCM"), QString("48 kHz"), QString("24 bit")),
         true, dash, dash, dash, {}},
        {"fs placeholder", withAudio(0, QString("PCM"), QString("0"), QString(" 16 bit ")), true, "PCM",
         dash, "16 bit", {L::pcm}},
        {"no audio", SignalInfo{0, std::nullopt}, true, dash, dash, dash, {}},
        {"no format", withAudio(0, std::nullopt, QString("48 kHz"), QString("24 bit")), true, dash, dash,
         dash, {}},
        {"dts-hd", withAudio(0, QString("DTS-HD MA"), std::nullopt, std::nullopt), true, "DTS-HD MA",
         dash, dash, {L::dts}},
        {"multi ch pcm", withAudio(0, QString("Multi Ch PCM"), std::nullopt, std::nullopt), true,
         "Multi Ch PCM", dash, dash, {L::pcm}},
        {"dolby digital", withAudio(0, QString("Dolby Digital"), std::nullopt, std::nullopt), true,
         "Dolby Digital", dash, dash, {L::dolby}},
    };
    for (const StripCase &c : cases) {
        SCOPED_TRACE(c.name);
        const SignalStripValues values(c.info, c.active);
        EXPECT_EQ(values.active, c.active);
        EXPECT_EQ(values.format, c.format);
        EXPECT_EQ(values.sampleRate, c.sampleRate);
        EXPECT_EQ(values.bitDepth, c.bitDepth);
        EXPECT_EQ(values.lights, c.lights);
    }
}

TEST(FormatLight, LightsAndOrder)
{
    EXPECT_TRUE(formatLights(std::nullopt).isEmpty());
    EXPECT_TRUE(formatLights(QString("---")).isEmpty());
    // Matching ignores case, and the more specific format lights its family's lamp as well, so
    // Atmos gives two lamps.
    EXPECT_EQ(formatLights(QString("dolby atmos")), (QSet<FormatLight>{FormatLight::dolby, FormatLight::atmos}));
    QStringList raw;
    // This pins both the order of the lamps and their raw texts, so reordering the list fails
    // here.
    for (FormatLight light : kAllFormatLights)
        raw.append(rawValue(light));
    EXPECT_EQ(raw, (QStringList{"DOLBY", "ATMOS", "DTS", "DTS:X", "PCM"}));
}

TEST(SignalInfo, DecodingIsTolerantFieldByField)
{
    // The response code is a string and fs is a number, both of the wrong type. Each is dropped on
    // its own while format and bit, in the same object, are kept.
    const SignalInfo info = YXCDecoder::decode<SignalInfo>(
        R"({"response_code":"0","audio":{"error":0,"format":"PCM","fs":48000,"bit":"24 bit","bitrate":1.5}})");
    SignalInfo expected = withAudio(0, QString("PCM"), std::nullopt, QString("24 bit"));
    // The helper filled in 0, but the quoted "0" must read as no code at all.
    expected.responseCode.reset();
    EXPECT_EQ(info, expected);
    EXPECT_EQ(YXCDecoder::decode<SignalInfo>(R"({"response_code":0,"audio":"none"})"),
              (SignalInfo{0, std::nullopt}));
    // Tolerance ends at the outermost level: an array or text that is not JSON throws instead of
    // giving an empty value.
    EXPECT_THROW(YXCDecoder::decode<SignalInfo>("[]"), YXCDecodingError);
    EXPECT_THROW(YXCDecoder::decode<SignalInfo>("garbage"), YXCDecodingError);
    const SignalInfo sample = SignalInfo::sample("atmos");
    EXPECT_EQ(YXCDecoder::decode<SignalInfo>(YXCEncoder::encode(sample)), sample);
}

TEST(SignalInfo, SamplesChooseByExactName)
{
    EXPECT_EQ(SignalInfo::sample("DTSX"), SignalInfo::sample("pcm"));
    EXPECT_EQ(SignalInfo::sample("anything"), SignalInfo::sample("pcm"));
    EXPECT_EQ(SignalInfo::sample("dtsx").audio->format, "DTS:X");
    // The bit text is present but empty, and bitDepthText turns that into no value. This is why
    // the pcm row of the table expects a dash for the depth.
    EXPECT_EQ(SignalInfo::sample("pcm").audio->bit, "");
    EXPECT_EQ(SignalInfo::sample("pcm").bitDepthText(), std::nullopt);
}

} // namespace
