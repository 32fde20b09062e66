// The Spotify hand-off: its 3-second window, the target it picks, and the dry-run opener.

#include "spotify/SpotifyHandoff.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace tw;

namespace {

// Records what it would open; pretends Spotify is installed when given a location.
class RecordingOpener : public SpotifyOpening {
public:
    // Returned for whatever application id is asked. Left absent, it makes the hand-off choose the
    // web target.
    std::optional<QUrl> installed;
    // Mutable because open() is const in the interface, yet has to record its target.
    mutable std::vector<SpotifyHandoffTarget> opened;
    std::optional<QUrl> applicationURL(const QString &) const override { return installed; }
    void open(const SpotifyHandoffTarget &target) const override { opened.push_back(target); }
};

// A clock moved by hand, so the tests cross the 3-second window without waiting.
struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(5)};
    SteadyClock function()
    {
        // Captures this, so later changes to now are seen by the hand-off. The clock must
        // therefore stay in place and outlive it, which is why the tests declare it first.
        return [this] { return now; };
    }
};

} // namespace

TEST(SpotifyHandoff, OpensAtMostOnceEveryThreeSeconds)
{
    auto opener = std::make_shared<RecordingOpener>();
    ManualClock clock;
    SpotifyHandoff handoff(opener, clock.function());
    const auto web = SpotifyHandoffTarget::web(QUrl(QStringLiteral("https://open.spotify.com")));

    EXPECT_EQ(handoff.openSpotify(), web); // the first request always opens
    clock.now += std::chrono::milliseconds(2900);
    EXPECT_EQ(handoff.openSpotify(), std::nullopt);
    // The refused request at 2.9 s must not restart the window; otherwise this one would come 0.2
    // s after it and be refused as well.
    clock.now += std::chrono::milliseconds(200); // 3.1 s after the opening
    EXPECT_EQ(handoff.openSpotify(), web);
    // The limit itself already opens: the window covers less than 3 s.
    clock.now += std::chrono::milliseconds(3000); // exactly 3.0 s
    EXPECT_EQ(handoff.openSpotify(), web);
    // The elapsed time is now -1 s, which has to count as inside the window.
    clock.now -= std::chrono::seconds(1); // a clock reading before the last opening
    EXPECT_EQ(handoff.openSpotify(), std::nullopt);
    // Openings at 0, 3.1 and 6.1 s; the two refused requests must not reach the opener.
    EXPECT_EQ(opener->opened.size(), 3u);
}

TEST(SpotifyHandoff, InstalledAppIsPreferred)
{
    auto opener = std::make_shared<RecordingOpener>();
    opener->installed = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/spotify.desktop"));
    ManualClock clock;
    SpotifyHandoff handoff(opener, clock.function());
    const auto target = handoff.openSpotify();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->kind, SpotifyHandoffTarget::Kind::app);
    // The same URL as a web target must still be unequal, since the kind is part of the
    // comparison.
    EXPECT_NE(*target, SpotifyHandoffTarget::web(opener->installed.value()));
}

TEST(SpotifyHandoff, DesktopEntryIsFoundInTheDataDirectories)
{
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("applications")));
    QFile entry(data.filePath(QStringLiteral("applications/com.spotify.Client.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Spotify\nExec=true\n");
    // Closing writes out the buffered text before the lookup.
    entry.close();
    const QByteArray saved = qgetenv("XDG_DATA_DIRS");
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    // This folder is never created, so an entry in the user's own data directory can't be found in
    // place of the one made here.
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("none")).toUtf8());
    DryRunSpotifyOpener opener;
    const auto url = opener.applicationURL(QString::fromLatin1(kSpotifyBundleID));
    // Restored ahead of the assertions: a failing ASSERT leaves the test at once, and later tests
    // would run with the changed directories.
    qputenv("XDG_DATA_DIRS", saved);
    qputenv("XDG_DATA_HOME", savedHome);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toLocalFile(), QFileInfo(entry).absoluteFilePath());
}

TEST(SpotifyHandoff, DryRunOnlyLogs)
{
    // Static because a message handler is a plain function pointer, so its lambda can't capture a
    // local list. Clearing it keeps repeated runs in one process apart.
    static QStringList lines;
    lines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        lines << text;
    });
    DryRunSpotifyOpener opener;
    opener.open(SpotifyHandoffTarget::app(QUrl::fromLocalFile(QStringLiteral("/opt/spotify.desktop"))));
    opener.open(SpotifyHandoffTarget::web(QUrl(QStringLiteral("https://open.spotify.com"))));
    // Put back before the comparison, so that later messages no longer land in the list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(lines, (QStringList{"Dry run: would open Spotify app at /opt/spotify.desktop",
                                  "Dry run: would open https://open.spotify.com"}));
}
