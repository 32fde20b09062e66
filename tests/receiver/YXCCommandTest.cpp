// Paths, query items, write flags, equality and error sentences of the receiver requests.
#include "receiver/YXCCommand.h"
#include "receiver/YXCError.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tw;

namespace {

// Checks the receiver requests and errors purely as values, without a network. One table pairs
// each request with the path, query items and write flag it must yield, and further tests cover
// decibel text, equality and error sentences. The locale test switches process-wide settings, so
// it collects its results first, restores the settings, and only then compares. Rows carry a name
// because a failure inside a loop would otherwise not tell which row it came from.
struct CommandCase {
    const char *name;
    YXCCommand command;
    QString path;
    YXCQueryItems items;
    bool isWrite;
};

// Keeps the pairs in the order given. The comparison with queryItems() is therefore strict about
// order: mode, bass, treble in another order would fail.
YXCQueryItems items(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    YXCQueryItems out;
    for (const auto &[name, value] : pairs)
        out.append({QString::fromUtf8(name), QString::fromUtf8(value)});
    return out;
}

TEST(YXCCommand, PathsQueryItemsAndWriteFlags)
{
    // The write flag does not follow from having query items: setToneControl with no arguments
    // sends none and is still a write. Arguments left as nullopt add no item, so a treble of 4
    // alone gives just treble=4. The -35.3 row already shows the half-decibel grid, as it is sent
    // as -35.5.
    const CommandCase cases[] = {
        {"getStatus main", YXCCommand::getStatus(Zone::main), "main/getStatus", {}, false},
        {"getSignalInfo zone2", YXCCommand::getSignalInfo(Zone::zone2), "zone2/getSignalInfo", {}, false},
        {"setPower", YXCCommand::setPower(Zone::zone2, PowerState::standby), "zone2/setPower",
         items({{"power", "standby"}}), true},
        {"setVolume negative", YXCCommand::setVolume(Zone::main, -3), "main/setVolume",
         items({{"volume", "-3"}}), true},
        {"setActualVolume", YXCCommand::setActualVolume(Zone::main, -35.3), "main/setActualVolume",
         items({{"mode", "db"}, {"value", "-35.5"}}), true},
        {"setMute", YXCCommand::setMute(Zone::main, true), "main/setMute", items({{"enable", "true"}}), true},
        {"setInput keeps id", YXCCommand::setInput(Zone::main, "HDMI1 x"), "main/setInput",
         items({{"input", "HDMI1 x"}}), true},
        {"setSoundProgram", YXCCommand::setSoundProgram(Zone::zone2, "Sci-Fi"), "zone2/setSoundProgram",
         items({{"program", "Sci-Fi"}}), true},
        {"setToneControl all", YXCCommand::setToneControl(Zone::main, QString("manual"), -2, 3),
         "main/setToneControl", items({{"mode", "manual"}, {"bass", "-2"}, {"treble", "3"}}), true},
        {"setToneControl none", YXCCommand::setToneControl(Zone::main, std::nullopt, std::nullopt, std::nullopt),
         "main/setToneControl", {}, true},
        {"setToneControl treble only", YXCCommand::setToneControl(Zone::main, std::nullopt, std::nullopt, 4),
         "main/setToneControl", items({{"treble", "4"}}), true},
        {"setSubwooferVolume uses volume", YXCCommand::setSubwooferVolume(Zone::main, 5),
         "main/setSubwooferVolume", items({{"volume", "5"}}), true},
        {"setExtraBass", YXCCommand::setExtraBass(Zone::zone2, false), "zone2/setExtraBass",
         items({{"enable", "false"}}), true},
        {"setSurroundAI", YXCCommand::setSurroundAI(Zone::main, true), "main/setSurroundAI",
         items({{"enable", "true"}}), true},
        {"setPlayback has no zone", YXCCommand::setPlayback(PlaybackAction::previous),
         "netusb/setPlayback", items({{"playback", "previous"}}), true},
        {"getDeviceInfo", YXCCommand::getDeviceInfo(), "system/getDeviceInfo", {}, false},
        {"getFeatures", YXCCommand::getFeatures(), "system/getFeatures", {}, false},
        {"getNameText", YXCCommand::getNameText(), "system/getNameText", {}, false},
        {"getPlayInfo", YXCCommand::getPlayInfo(), "netusb/getPlayInfo", {}, false},
        {"getNetworkStatus", YXCCommand::getNetworkStatus(), "system/getNetworkStatus", {}, false},
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.command.path(), c.path);
        EXPECT_EQ(c.command.queryItems(), c.items);
        EXPECT_EQ(c.command.isWrite(), c.isWrite);
    }
}

TEST(YXCCommand, DecibelsGoOnTheHalfDecibelGridWithOneDecimal)
{
    // The texts match doubling, rounding with ties away from zero, then halving. 10.25 becomes
    // 20.5, then 21, then 10.5, and -10.25 mirrors it to -10.5. -0.2 becomes -0.4, which rounds to
    // negative zero, so its sign stays in "-0.0".
    const std::pair<double, const char *> cases[] = {
        {-35.3, "-35.5"}, {-35.2, "-35.0"}, {10.25, "10.5"}, {-10.25, "-10.5"}, {0.0, "0.0"},
        {-0.2, "-0.0"},   {-0.25, "-0.5"},  {16.5, "16.5"},  {-80.5, "-80.5"},  {0.24, "0.0"},
    };
    for (const auto &[dB, text] : cases) {
        SCOPED_TRACE(dB);
        // Item 0 is the mode and item 1 the number. value(1) gives an empty pair when the list is
        // too short, so a missing item shows up as a text mismatch rather than an out-of-range
        // access.
        EXPECT_EQ(YXCCommand::setActualVolume(Zone::main, dB).queryItems().value(1).second,
                  QString::fromLatin1(text));
    }
    // Huge values are written out in full, never truncated or turned into something else.
    EXPECT_TRUE(YXCCommand::formatDB(1e300).startsWith("1000000000"));
}

// Builds a German C locale in a private folder (no system locale needed) and switches to it, so
// that "%.1f" in C would write a decimal comma.
bool switchToGermanLocale(QTemporaryDir &dir)
{
    // execute() gives a negative code when the tool cannot be started or crashes, so a machine
    // without localedef takes the same false path as a failed build of the locale.
    const int rc = QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8",
                                                   dir.filePath("de_DE.UTF-8")});
    if (rc != 0)
        return false;
    // Must come before setlocale, which finds the freshly built locale through this variable. It
    // stays set even when the switch fails, so the caller has to clear it in both cases.
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(YXCCommand, DecibelFormattingIgnoresTheUsersLocale)
{
    QTemporaryDir dir;
    // Comes before any global setting is touched, because a failed ASSERT leaves the test at once
    // and would skip the restoring lines below.
    ASSERT_TRUE(dir.isValid());
    const QLocale previousQtLocale;
    // With nullptr setlocale only reports the current locale. The text is copied into a
    // std::string because a later setlocale call may overwrite the buffer it points to.
    const std::string previousCLocale = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const bool german = switchToGermanLocale(dir);
    // Proves that C formatting really writes a comma now; without this the test could pass without
    // testing anything. It is an EXPECT and not an ASSERT so that a failure still reaches the
    // restoring lines.
    if (german) {
        char check[16];
        std::snprintf(check, sizeof check, "%.1f", -0.5);
        EXPECT_STREQ(check, "-0,5") << "the German locale did not take effect";
    }
    // Both texts are made while the German settings are active and are compared only after these
    // are undone.
    const QString value = YXCCommand::setActualVolume(Zone::main, -0.2).queryItems().value(1).second;
    const QString half = YXCCommand::setActualVolume(Zone::main, -20.5).queryItems().value(1).second;
    // The C locale, the environment and Qt's default belong to the whole process, so tests that
    // run later would inherit them.
    std::setlocale(LC_ALL, previousCLocale.c_str());
    qunsetenv("LOCPATH");
    QLocale::setDefault(previousQtLocale);
    EXPECT_EQ(value, "-0.0");
    EXPECT_EQ(half, "-20.5");
    // Stands last because GTEST_SKIP returns from the test. The two checks above have run by then,
    // and a failure in them still counts as a failure.
    if (!german)
        GTEST_SKIP() << "localedef could not build de_DE here; only Qt's locale was German";
}

TEST(YXCCommand, EqualityComparesCaseAndPayload)
{
    EXPECT_EQ(YXCCommand::setActualVolume(Zone::main, -30.0), YXCCommand::setActualVolume(Zone::main, -30.0));
    EXPECT_NE(YXCCommand::setActualVolume(Zone::main, -30.0), YXCCommand::setActualVolume(Zone::main, -30.5));
    EXPECT_NE(YXCCommand::getStatus(Zone::main), YXCCommand::getStatus(Zone::zone2));
    // Both requests carry volume=5 for the same zone, so equal payloads alone must not make two
    // requests equal. The next line does the same with enable=true.
    EXPECT_NE(YXCCommand::setVolume(Zone::main, 5), YXCCommand::setSubwooferVolume(Zone::main, 5));
    EXPECT_NE(YXCCommand::setMute(Zone::main, true), YXCCommand::setExtraBass(Zone::main, true));
    // A bass of 0 is a real setting and differs from a bass that is not given.
    EXPECT_NE(YXCCommand::setToneControl(Zone::main, std::nullopt, 0, std::nullopt),
              YXCCommand::setToneControl(Zone::main, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(YXCCommand::setToneControl(Zone::main, QString("manual"), 1, 2),
              YXCCommand::setToneControl(Zone::main, QString("manual"), 1, 2));
    EXPECT_EQ(YXCCommand::setPlayback(PlaybackAction::play), YXCCommand::setPlayback(PlaybackAction::play));
    EXPECT_EQ(YXCCommand::getStatus(Zone::zone2).zone(), Zone::zone2);
    // System requests belong to no zone, which zone() reports as nullopt rather than as main.
    EXPECT_EQ(YXCCommand::getFeatures().zone(), std::nullopt);
}

TEST(YXCError, SentencesAreExact)
{
    EXPECT_EQ(YXCError::invalidHost("a/b").errorDescription(),
              QString::fromUtf8("\u201Ca/b\u201D is not a valid receiver address."));
    EXPECT_EQ(YXCError::readOnlyBlocked("main/setVolume").errorDescription(),
              "Read-only mode blocked main/setVolume.");
    EXPECT_EQ(YXCError::http(503).errorDescription(), "The receiver answered with HTTP 503.");
    EXPECT_EQ(YXCError::unreadable("main/getStatus", "invalid 'volume'").errorDescription(),
              QString::fromUtf8("Couldn\u2019t read main/getStatus: invalid 'volume'"));
    EXPECT_EQ(YXCError::responseCode(4, "main/setInput").errorDescription(),
              "main/setInput failed (response code 4).");
    // Compares the characters, not the pointers: what() must carry the same sentence as
    // errorDescription().
    EXPECT_STREQ(YXCError::http(500).what(), "The receiver answered with HTTP 500.");
}

TEST(YXCError, EqualityComparesCaseAndPayload)
{
    EXPECT_EQ(YXCError::http(500), YXCError::http(500));
    EXPECT_NE(YXCError::http(500), YXCError::http(503));
    // The same text in two kinds of error must not compare equal.
    EXPECT_NE(YXCError::readOnlyBlocked("x"), YXCError::invalidHost("x"));
    EXPECT_NE(YXCError::unreadable("p", "a"), YXCError::unreadable("p", "b"));
    EXPECT_EQ(YXCError::responseCode(4, "p"), YXCError::responseCode(4, "p"));
}

TEST(ReceiverVocabulary, RawValuesRoundTrip)
{
    // Walks the full lists, so a value added to them is tested without a change here.
    for (Zone zone : kAllZones)
        EXPECT_EQ(zoneFromRawValue(rawValue(zone)), zone);
    // Raw values match exactly and by case, and an unknown one gives nullopt instead of a default
    // zone.
    EXPECT_EQ(zoneFromRawValue("Main"), std::nullopt);
    EXPECT_EQ(zoneFromRawValue("zone3"), std::nullopt);
    for (PlaybackAction action : kAllPlaybackActions)
        EXPECT_EQ(playbackActionFromRawValue(rawValue(action)), action);
    EXPECT_EQ(powerStateFromRawValue("standby"), PowerState::standby);
    EXPECT_EQ(powerStateFromRawValue("off"), std::nullopt);
}

} // namespace
