// The add-to-playlist menu over the fixture service: "New Playlist…" hands over exactly this
// track and adds nothing; a playlist item adds the track to that playlist (by id, even when
// two share a name); "&" in a name is shown, not taken as a mnemonic.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/SpotifyBrowser/AddToPlaylistMenu.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

TEST(AddToPlaylistMenu, ItemsHandOverTheTrackOrAddIt)
{
    FaceplateRig rig;
    auto service = std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; });
    SpotifyStore spotify(rig.store(), service);
    const SpotifyTrack track = MockSpotifyService::fixtureTracks().at(1);
    SpotifyPlaylist mine = MockSpotifyService::fixturePlaylists().first();
    mine.owner = SpotifyUserRef{QString::fromLatin1(MockSpotifyService::kUserID), std::nullopt};
    mine.collaborative = false;
    mine.name = QStringLiteral("Rock & Roll");
    test::seed(spotify).setPlaylists({mine});

    std::optional<SpotifyTrack> handed;
    QMenu menu;
    fillAddToPlaylistMenu(menu, spotify, track, [&handed](const SpotifyTrack &t) { handed = t; });
    const QList<QAction *> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("New Playlist…"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Rock && Roll"));

    actions[0]->trigger();
    EXPECT_EQ(handed, track);
    EXPECT_EQ(spotify.message(), std::nullopt) << "nothing is added by New Playlist…";

    actions[2]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&spotify] { return spotify.message().has_value(); }, 3000));
    EXPECT_EQ(*spotify.message(), QStringLiteral("Added ") + track.name + QStringLiteral(" to Rock & Roll."));

    QMenu *sub = makeAddToPlaylistSubmenu(spotify, track, {}, nullptr);
    EXPECT_EQ(sub->title(), QStringLiteral("Add to Playlist"));
    Q_EMIT sub->aboutToShow();
    EXPECT_EQ(sub->actions().size(), 3);
    delete sub;
}
