// The Spotify pieces of the now-playing panel over the fixture receiver and the fixture
// Spotify service: when each shows, the playlist menu's entries, the position row's seek
// message cleared when the playback context moves on, and a drag that seeks once on release.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/NowPlaying/NowPlayingModel.h"
#include "ui/NowPlaying/NowPlayingPanel.h"
#include "ui/NowPlaying/NowPlayingSeekRow.h"
#include "ui/NowPlaying/NowPlayingSpotifyRow.h"
#include "ui/Controls/PanelText.h"
#include "ui/NowPlaying/SeekSlider.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMouseEvent>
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
    panel.show(); // a view follows the store while shown
    ASSERT_TRUE(panel.spotifyRow());
    NowPlayingSpotifyRow &row = *panel.spotifyRow();
    row.searchField().setText(QString());
    QTest::keyClicks(&row.searchField(), QStringLiteral("Arcs"));
    EXPECT_EQ(spotify.query(), QStringLiteral("Arcs"));
    spotify.setQuery(QStringLiteral("Drive"));
    EXPECT_EQ(row.searchField().text(), QStringLiteral("Drive"));
    // A screen reader sets the whole text rather than typing it; that reaches the store too.
    QAccessible::queryAccessibleInterface(&row.searchField())->setText(QAccessible::Value, QStringLiteral("Dusk"));
    EXPECT_EQ(spotify.query(), QStringLiteral("Dusk"));
    EXPECT_EQ(row.searchField().accessibleName(), QStringLiteral("Search Spotify"));

    // A message from before the row came on screen stays; a new context clears it.
    spotify.setSeekMessage(QStringLiteral("Seek not confirmed."));
    panel.seekRow().tick();
    EXPECT_EQ(panel.seekRow().state().message, QStringLiteral("Seek not confirmed."));
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("tuner"); });
    tw::test::finishTurn();
    EXPECT_EQ(spotify.seekMessage(), std::nullopt);
    EXPECT_NE(panel.seekRow().state().messageKind, SeekRowState::Message::seekMessage);
    // Nothing seekable: an arrow key changes nothing.
    panel.seekRow().nudgeSeek(1);
    EXPECT_EQ(spotify.previewMS(), std::nullopt);
}

TEST(NowPlayingSpotify, ADragPreviewsOnEveryMoveAndTheReleaseSeeksOnce)
{
    FaceplateRig rig;
    auto service = std::make_shared<MockSpotifyService>(true, [&rig] { return rig.store().networkName(); });
    QList<SpotifyDevice> devices{
        {QStringLiteral("receiver"), QStringLiteral("Den"), QStringLiteral("AVR"), true, std::nullopt, std::nullopt}};
    service->deviceList = devices;
    SpotifyStore spotify(rig.store(), service);
    test::await(spotify.refreshPlayback());
    ASSERT_TRUE(spotify.hasCurrentPlayback());
    NowPlayingPanel panel(rig.store(), &spotify);
    panel.show(); // a view follows the store while shown
    panel.resize(panel.sizeHint());
    panel.show();
    SeekSlider &slider = panel.seekRow().slider();
    ASSERT_TRUE(slider.isEnabled());
    EXPECT_EQ(slider.maximum(), spotify.durationMS());
    const int y = slider.height() / 2;
    // A press on the groove is the start of a drag: it previews where it lands.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(slider.width() / 4, y));
    ASSERT_TRUE(spotify.previewMS());
    const double quarter = *spotify.previewMS();
    QMouseEvent move(QEvent::MouseMove, QPointF(slider.width() / 2, y), slider.mapToGlobal(QPointF(slider.width() / 2, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &move);
    ASSERT_TRUE(spotify.previewMS());
    EXPECT_GT(*spotify.previewMS(), quarter);
    EXPECT_TRUE(service->calls.isEmpty()); // nothing is sent while dragging
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(slider.width() / 2, y));
    ASSERT_TRUE(test::waitUntil([&] { return !service->calls.isEmpty(); }));
    ASSERT_EQ(service->calls.size(), 1);
    EXPECT_EQ(service->calls[0].kind, MockSpotifyCall::Kind::seek);
    EXPECT_NEAR(double(service->calls[0].positionMS), double(spotify.durationMS()) / 2, spotify.durationMS() * 0.05);
    EXPECT_TRUE(test::waitUntil([&] { return !spotify.seeking(); })); // the commit ends before the store goes
}

namespace {
// The elements of the accessibility tree under root, depth first.
QList<QAccessibleInterface *> elements(QAccessibleInterface *root)
{
    QList<QAccessibleInterface *> all;
    for (int i = 0; root && i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child)
            continue;
        all.append(child);
        all.append(elements(child));
    }
    return all;
}

QAccessibleInterface *labelNamed(QWidget &root, const QString &name)
{
    for (QAccessibleInterface *e : elements(QAccessible::queryAccessibleInterface(&root)))
        if (e->role() == QAccessible::StaticText && e->text(QAccessible::Name) == name && !e->state().invisible)
            return e;
    return nullptr;
}
} // namespace

// A screen reader learns why the position cannot be changed from the slider itself (its
// description: the time, then the reason), and finds the line under the times as a label.
TEST(NowPlayingSpotify, TheSeekSliderSaysWhyItCannotSeekAndTheMessageIsALabel)
{
    FaceplateRig rig;
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; }));
    rig.editStatus([](ZoneStatus &z) { z.power = QStringLiteral("standby"); });
    NowPlayingPanel panel(rig.store(), &spotify);
    panel.resize(panel.sizeHint());
    panel.show();
    tw::test::finishTurn();
    const QString reason = spotify.seekUnavailableReason().value_or(QString());
    ASSERT_EQ(reason, QStringLiteral("Seeking unavailable in standby"));
    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(&panel.seekRow().slider());
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Song position"));
    const QString description = slider->text(QAccessible::Description);
    EXPECT_TRUE(description.contains(QStringLiteral(" of "))) << description.toStdString(); // the time first
    EXPECT_TRUE(description.endsWith(QStringLiteral(". Seeking unavailable in standby"))) << description.toStdString();
    EXPECT_TRUE(slider->state().disabled);
    EXPECT_TRUE(labelNamed(panel, reason)) << "no label reads the reason";

    // A seek's outcome takes the line; the slider's hint is the way to use it once it can.
    rig.editStatus([](ZoneStatus &z) { z.power = QStringLiteral("on"); });
    tw::test::finishTurn();
    spotify.setSeekMessage(QStringLiteral("Seek not confirmed."));
    panel.seekRow().tick();
    EXPECT_TRUE(labelNamed(panel, QStringLiteral("Seek not confirmed.")));
    EXPECT_FALSE(labelNamed(panel, reason));
    if (!spotify.seekUnavailableReason()) {
        EXPECT_TRUE(slider->text(QAccessible::Description).endsWith(QStringLiteral(". Adjust the song position")))
            << slider->text(QAccessible::Description).toStdString();
    }
}

// Without a Spotify store the row shows the receiver's own position: the line under the
// times says that this source cannot seek, and a screen reader finds it there.
TEST(NowPlayingSpotify, WithoutSpotifyTheLineSaysTheSourceCannotSeek)
{
    FaceplateRig rig;
    NowPlayingPanel panel(rig.store(), nullptr);
    panel.resize(panel.sizeHint());
    panel.show();
    tw::test::finishTurn();
    EXPECT_TRUE(labelNamed(panel, QStringLiteral("Seeking unavailable for this source")));
    EXPECT_FALSE(panel.seekRow().slider().isEnabled());
}
