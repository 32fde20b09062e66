// The macaudio-session tool in fixture mode: the application's store, settings files and system
// events with the fixture receiver and back end, driven through its stdin commands.

#include "tests/macaudio/SessionTool.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The fixture suite's settings: a saved receiver, so that the store connects to the fixture.
const test::SessionTool::Settings kMockConf{"TonewickMock", "receiverHost=192.168.77.20\n"};

TEST(MacAudioSessionTool, PlaysAFixtureSessionThroughItsCommands)
{
    // The saved receiver in kMockConf lets the session begin without a command: the first wait is
    // for "preparing", before anything is sent.
    test::SessionTool tool({QStringLiteral("--mock")}, kMockConf);
    // The tool's standard error goes into the failure message, since a tool that never got going
    // explains itself there.
    ASSERT_TRUE(tool.waitFor("preparing")) << tool.process.readAllStandardError().toStdString();
    EXPECT_EQ(tool.lines.first().value("text").toString(), QStringLiteral("Checking Den's volume"));
    ASSERT_TRUE(tool.waitFor("streaming"));
    EXPECT_EQ(tool.last().value("latency").toDouble(), 1.25);
    EXPECT_TRUE(tool.last().value("note").isNull());
    tool.send("stop");
    // The sentence is part of the wait because this test reaches idle twice, here by "stop" and
    // later by choosing another input.
    ASSERT_TRUE(tool.waitFor("idle", QStringLiteral("Stopped. The receiver is still on AirPlay.")));
    tool.send("pick airplay");
    ASSERT_TRUE(tool.waitFor("streaming"));
    // The condition never holds, so this waits out the full 1.2 seconds.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(1200)); // one monitor pass
    tool.send("pick hdmi2");
    ASSERT_TRUE(tool.waitFor("idle", QStringLiteral("Stopped: you chose Game.")));
    tool.send("quit");
    ASSERT_TRUE(tool.process.waitForFinished(5000));
    EXPECT_EQ(tool.process.exitCode(), 0) << tool.process.readAllStandardError().toStdString();
    QCoreApplication::processEvents();
    tool.buffer += tool.process.readAllStandardOutput();
    // Trimming drops the closing newline; without it, split would yield an empty last piece. If no
    // object can be parsed from the buffer, the last line already collected is taken instead.
    const QJsonObject last = QJsonDocument::fromJson(tool.buffer.trimmed().split('\n').last()).object();
    const QJsonObject final = last.isEmpty() ? tool.lines.last() : last;
    EXPECT_TRUE(final.value("final").toBool());
    // Two sessions streamed, yet the count is the 125 of one fixture link, not 250, and it
    // outlives the stop.
    EXPECT_EQ(final.value("stats").toObject().value("packetsSent").toInt(), 125);
    EXPECT_EQ(final.value("lastSettle").toObject().value("allowed").toInt(), 96);
}

TEST(MacAudioSessionTool, FailureScenarioShowsItsSentenceAndSecondsEndIt)
{
    // No "quit" is sent in this test; the one-second limit has to end the process.
    test::SessionTool tool({QStringLiteral("--mock"), QStringLiteral("--mock-airplay"), QStringLiteral("busy"),
                            QStringLiteral("--seconds"), QStringLiteral("1")},
                           kMockConf);
    ASSERT_TRUE(tool.waitFor("failed"));
    EXPECT_EQ(tool.last().value("text").toString(),
              QStringLiteral("The receiver is busy with another AirPlay source (ANNOUNCE 453)."));
    EXPECT_TRUE(tool.process.waitForFinished(5000));
    // A failed session is still an orderly run of the tool, so the exit code stays 0.
    EXPECT_EQ(tool.process.exitCode(), 0) << tool.process.readAllStandardError().toStdString();
}

} // namespace
} // namespace tw
