// The browser's sidebar actions over the fixture service: each sets the section, clears the
// message and puts up an empty list of that section at once, then loads its first page in
// order; search drops the list. The device button names the target, else the receiver.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/SpotifyBrowser/SpotifyBrowserActions.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

TEST(SpotifyBrowserActions, RowsSetSectionMessageAndListThenLoad)
{
    FaceplateRig rig;
    auto service = std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; });
    SpotifyStore spotify(rig.store(), service);
    const SpotifyPlaylist playlist = MockSpotifyService::fixturePlaylists().first();

    test::seed(spotify).setMessage(QStringLiteral("Earlier."));
    showSpotifyPlaylist(spotify, playlist);
    EXPECT_EQ(spotify.section(), SpotifyStoreSection::of(playlist));
    EXPECT_EQ(spotify.message(), std::nullopt);
    ASSERT_TRUE(spotify.trackList());
    EXPECT_EQ(spotify.trackList()->section, SpotifyStoreSection::of(playlist));
    ASSERT_TRUE(QTest::qWaitFor([&spotify] { return !spotify.trackList()->loading && !spotify.trackList()->tracks.isEmpty(); }, 3000));
    const QList<SpotifyTrack> expected = MockSpotifyService::initialPlaylistSongs().value(playlist.id).mid(0, spotify.trackList()->tracks.size());
    EXPECT_EQ(spotify.trackList()->tracks, expected);

    // The first list put up is the empty one of the new section (the fixture may answer at once).
    std::optional<SpotifyStoreTrackList> first;
    const auto watch = QObject::connect(&spotify, &SpotifyStore::trackListChanged, [&spotify, &first] {
        if (!first)
            first = spotify.trackList();
    });
    showSpotifyLikedSongs(spotify);
    QObject::disconnect(watch);
    EXPECT_TRUE(spotify.section().isLiked());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->section.isLiked());
    EXPECT_TRUE(first->tracks.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&spotify] { return !spotify.trackList()->loading; }, 3000));

    test::seed(spotify).setMessage(QStringLiteral("Earlier."));
    showSpotifySearch(spotify);
    EXPECT_TRUE(spotify.section().isSearch());
    EXPECT_EQ(spotify.message(), std::nullopt);
    EXPECT_EQ(spotify.trackList(), std::nullopt);

    EXPECT_EQ(deviceButtonSymbol(spotify), QStringLiteral("hifireceiver"));
    const QString receiverText = deviceButtonText(spotify);
    EXPECT_EQ(receiverText, QStringLiteral("Play on: ") + spotify.receiverNetworkName().value_or(QStringLiteral("—")));
    test::seed(spotify).setDevices(MockSpotifyService::fixtureDevices());
    test::seed(spotify).setChosenDeviceID(QStringLiteral("phone"));
    EXPECT_EQ(deviceButtonText(spotify), QStringLiteral("Play on: iPhone"));
}
