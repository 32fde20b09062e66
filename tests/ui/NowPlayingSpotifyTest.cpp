// The Spotify pieces of the now-playing panel over the fixture receiver and the fixture
// Spotify service: when each shows, the playlist menu's entries, and the position row's
// seek message cleared when the playback context moves on.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/NowPlayingModel.h"
#include "ui/NowPlayingPanel.h"
#include "ui/NowPlayingSeekRow.h"
#include "ui/NowPlayingSpotifyRow.h"
#include "ui/PanelText.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

namespace {
QStringList texts(const QList<PlaylistMenuItem> &items)
{
    QStringList out;
    for (const PlaylistMenuItem &item : items)
        out << item.text;
    return out;
}
} // namespace

TEST(NowPlayingSpotify, PiecesShowOnlyOnTheSpotifyInputWithoutASession)
{
    struct Case {
        const char *name;
        const char *power, *input;
        bool signedIn;
        bool upNext, playlist, menu;
        const char *playlistText;
    };
    const Case cases[] = {
        {"on, Spotify, signed out", "on", "spotify", false, true, true, false, "Playlist: Sign in to Spotify"},
        {"standby, Spotify", "standby", "spotify", true, false, true, false, "Playlist: Receiver in standby"},
        {"on, another input", "on", "tuner", true, false, false, false, nullptr},
        {"on, AirPlay (a presentation)", "on", "airplay", true, false, false, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FaceplateRig rig;
        SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(c.signedIn, [] { return std::nullopt; }));
        rig.editStatus([&](ZoneStatus &z) {
            z.power = QString::fromLatin1(c.power);
            z.input = QString::fromLatin1(c.input);
        });
        const SpotifyControlsState s = nowPlayingState(rig.store(), &spotify).spotify;
        EXPECT_EQ(s.upNextShown, c.upNext);
        EXPECT_EQ(s.playlistShown, c.playlist);
        EXPECT_EQ(s.menuAvailable, c.menu);
        if (c.playlistText) {
            EXPECT_EQ(s.playlistText, QString::fromUtf8(c.playlistText));
        }
        EXPECT_TRUE(s.upNextText.startsWith(QStringLiteral("Up Next: ")));
        EXPECT_TRUE(s.upNextHelp.endsWith(
            QStringLiteral("\nSpotify's current queue; it can change with shuffle, skips or playback on another device.")));
    }
    FaceplateRig rig;
    EXPECT_EQ(nowPlayingState(rig.store(), nullptr).spotify, SpotifyControlsState{}); // no Spotify store
}

TEST(NowPlayingSpotify, PlaylistMenuListsWhatTheStoreHolds)
{
    FaceplateRig rig;
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; }));
    const QString playOn = QStringLiteral("Receiver");
    EXPECT_EQ(texts(playlistMenuItems(spotify, playOn)),
              (QStringList{QStringLiteral("Play on: Receiver"), QStringLiteral("No playlists available"),
                           QStringLiteral("Browse Playlists…")}));
    test::await(spotify.loadPlaylists(false));
    const QList<PlaylistMenuItem> items = playlistMenuItems(spotify, playOn);
    ASSERT_GT(items.size(), 2);
    EXPECT_EQ(items.front().kind, PlaylistMenuItem::Kind::heading);
    EXPECT_EQ(items.back().kind, PlaylistMenuItem::Kind::browse);
    EXPECT_EQ(items[1], (PlaylistMenuItem{PlaylistMenuItem::Kind::playlist, spotify.playlists()[0].name,
                                          spotify.playlists()[0].uri}));
    EXPECT_EQ(items.contains(PlaylistMenuItem{PlaylistMenuItem::Kind::more, QStringLiteral("More Playlists…"), {}}),
              spotify.playlistsNextOffset().has_value());
    EXPECT_FALSE(texts(items).contains(QStringLiteral("No playlists available")));
}

TEST(NowPlayingSpotify, RowFollowsTheStoreAndAContextChangeClearsTheSeekMessage)
{
    FaceplateRig rig;
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; }));
    NowPlayingPanel panel(rig.store(), &spotify);
    ASSERT_TRUE(panel.spotifyRow());
    NowPlayingSpotifyRow &row = *panel.spotifyRow();
    row.searchField().setText(QString());
    QTest::keyClicks(&row.searchField(), QStringLiteral("Arcs"));
    EXPECT_EQ(spotify.query(), QStringLiteral("Arcs"));
    spotify.setQuery(QStringLiteral("Drive"));
    EXPECT_EQ(row.searchField().text(), QStringLiteral("Drive"));
    EXPECT_EQ(row.searchField().accessibleName(), QStringLiteral("Search Spotify"));

    // A message from before the row came on screen stays; a new context clears it.
    spotify.setSeekMessage(QStringLiteral("Seek not confirmed."));
    panel.seekRow().tick();
    EXPECT_EQ(panel.seekRow().state().message, QStringLiteral("Seek not confirmed."));
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("tuner"); });
    EXPECT_EQ(spotify.seekMessage(), std::nullopt);
    EXPECT_NE(panel.seekRow().state().messageKind, SeekRowState::Message::seekMessage);
    // Nothing seekable: an arrow key changes nothing.
    panel.seekRow().nudgeSeek(1);
    EXPECT_EQ(spotify.previewMS(), std::nullopt);
}
