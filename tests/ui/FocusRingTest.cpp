// Keyboard focus shows on every control of the tray panel, the now-playing panel, the Spotify
// browser and its device picker the way it shows on the faceplate: a ring around the control
// whose pixels stand at least 3:1 from the unfocused look, all around it and over at least the
// area of a two-pixel band along its edge, at pixel ratio 1 and 2.
#include "FaceplateTestSupport.h"

#include "automation/APIController.h"
#include "receiver/YXCCommand.h"
#include "receiver/YXCEvent.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "tests/support/Await.h"
#include "tests/support/SpotifyStoreSeed.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/PanelColors.h"
#include "ui/NowPlaying/NowPlayingPanel.h"
#include "ui/NowPlaying/NowPlayingSeekRow.h"
#include "ui/NowPlaying/SeekSlider.h"
#include "ui/SpotifyBrowser/SpotifyBrowserActions.h"
#include "ui/SpotifyBrowser/SpotifyBrowserSheet.h"
#include "ui/SpotifyBrowser/SpotifyDevicePopover.h"
#include "ui/Tray/MenuBarView.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include "store/SettingsDomain.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tw;
using tw::test::FaceplateRig;

namespace {

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb p)
{
    return 0.2126 * channel(qRed(p) / 255.0) + 0.7152 * channel(qGreen(p) / 255.0) + 0.0722 * channel(qBlue(p) / 255.0);
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The part of the window in area as it is on the screen at the pixel ratio, on black (what a
// desktop shows behind a window's translucent edges).
QImage shot(QWidget &window, const QRect &area, double ratio)
{
    QApplication::processEvents();
    QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    window.render(&image, QPoint(0, 0), QRegion(area));
    return image;
}

QString nameOf(QWidget *control)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control);
    const QString name = a ? a->text(QAccessible::Name) : QString();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(control->metaObject()->className()), name);
}

// The controls of window that take focus and are wholly in view.
QList<QWidget *> focusStops(QWidget &window)
{
    QList<QWidget *> stops;
    for (QWidget *w : window.findChildren<QWidget *>())
        if (w->window() == &window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy() && w->visibleRegion().boundingRect() == w->rect())
            stops.append(w);
    return stops;
}

struct Indicator {
    int strong = 0;    // device pixels at 3:1 or more from the unfocused look
    int needed = 0;    // a two-pixel band along the control's outline, in device pixels
    bool allAround = false;
};

// Focused against unfocused, in the control's neighbourhood.
Indicator measure(QWidget &window, QWidget &control, double ratio)
{
    const QRect box(control.mapTo(&window, QPoint(0, 0)), control.size());
    // The ring may follow a frame drawn around the control (a search field's box).
    const int reach = 32;
    const QRect area = box.adjusted(-reach, -reach, reach, reach).intersected(window.rect());
    control.clearFocus();
    const QImage before = shot(window, area, ratio);
    control.setFocus(Qt::TabFocusReason);
    const QImage after = shot(window, area, ratio);
    const QRect inner(QPoint(box.topLeft() - area.topLeft()) * ratio, box.size() * ratio);
    Indicator found;
    bool above = false, below = false, left = false, right = false;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            if (contrast(before.pixel(x, y), after.pixel(x, y)) < 3.0)
                continue;
            ++found.strong;
            // Near each side (a faceplate button keeps its ring inside its own room).
            const int near = int(4 * ratio);
            above |= y < inner.top() + near;
            below |= y > inner.bottom() - near;
            left |= x < inner.left() + near;
            right |= x > inner.right() - near;
        }
    // The least outline a control of this box can have is the capsule inside it. A round
    // edge's smoothing leaves part of its outermost and innermost pixels below 3:1, so four
    // fifths of the band are asked for.
    const double w = std::max(box.width(), box.height());
    const double h = std::min(box.width(), box.height());
    const double perimeter = 2 * (w - h) + std::numbers::pi * h;
    found.needed = int(0.8 * 2 * perimeter * ratio * ratio);
    found.allAround = above && below && left && right;
    control.clearFocus();
    return found;
}

void expectEveryStopShowsFocus(QWidget &window, const char *view, int atLeast)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << view;
    const QList<QWidget *> stops = focusStops(window);
    QStringList names;
    for (QWidget *control : stops)
        names.append(nameOf(control));
    ASSERT_GE(stops.size(), atLeast) << view << ": " << names.join(QStringLiteral(", ")).toStdString();
    for (QWidget *control : stops)
        for (const double ratio : {1.0, 2.0}) {
            // The browser reloads what is playing every few seconds, which may take a control
            // off the screen for a moment: a measure it spoilt is taken again.
            Indicator i;
            for (int attempt = 0; attempt < 3 && (i.strong < i.needed || !i.allAround || i.needed == 0); ++attempt)
                i = measure(window, *control, ratio);
            EXPECT_GE(i.strong, i.needed) << view << ": " << nameOf(control).toStdString() << " at ratio " << ratio;
            EXPECT_TRUE(i.allAround) << view << ": " << nameOf(control).toStdString() << " at ratio " << ratio;
        }
}

} // namespace

TEST(FocusRing, TheTrayPanel)
{
    FaceplateRig rig;
    QTemporaryDir dir;
    const auto defaults = openSettingsFile(dir.filePath(QStringLiteral("api.conf")));
    APIController api(rig.store(), *defaults, std::make_shared<InMemoryTokenStore>(QStringLiteral("t")),
                      std::make_shared<FileSceneStore>(dir.filePath(QStringLiteral("scenes.json"))));
    ReceiverScene evening;
    evening.name = QStringLiteral("Evening");
    evening.input = QStringLiteral("Tuner");
    ASSERT_EQ(tw::test::await(api.saveScene(evening)), std::nullopt);
    MenuBarView view(rig.store(), api);
    view.resize(MenuBarView::kWidth, view.sizeHint().height());
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sceneButtons().isEmpty(); }));
    view.resize(MenuBarView::kWidth, view.sizeHint().height());
    // Zones, power, mute, volume, input, the scene, Open, Settings and Quit.
    expectEveryStopShowsFocus(view, "tray panel", 10);
}

TEST(FocusRing, TheNowPlayingPanelInEachMode)
{
    FaceplateRig rig;
    auto service = std::make_shared<MockSpotifyService>(true, [&rig] { return rig.store().networkName(); });
    service->deviceList = {
        {QStringLiteral("receiver"), QStringLiteral("Den"), QStringLiteral("AVR"), true, std::nullopt, std::nullopt}};
    SpotifyStore spotify(rig.store(), service);
    tw::test::await(spotify.refreshPlayback());
    ASSERT_TRUE(spotify.hasCurrentPlayback());
    NowPlayingPanel panel(rig.store(), &spotify);
    panel.resize(panel.sizeHint());
    // The transport, "Browse Spotify", the search field and a seekable "Song position".
    expectEveryStopShowsFocus(panel, "now playing, transport", 6);
    ASSERT_TRUE(panel.seekRow().slider().isEnabled());

    // "Open Spotify" while the receiver waits for Spotify to play.
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("spotify"); });
    rig.store().send(YXCCommand::setPlayback(PlaybackAction::stop));
    tw::test::await(rig.store().refresh(YXCEvent::Refresh::playInfo())); // as the receiver's event asks
    tw::test::seed(spotify).setPlayback(std::nullopt);
    tw::test::finishTurn();
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return rig.store().spotifyAwaitsPlayback(); }, 3000)) << rig.store().playInfo()->playback.value_or(QString()).toStdString();
    panel.resize(panel.sizeHint());
    ASSERT_EQ(panel.state().mode, NowPlayingMode::handoff);
    expectEveryStopShowsFocus(panel, "now playing, hand-off", 3);

    // The computer-audio buttons.
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("airplay"); });
    tw::test::finishTurn();
    panel.resize(panel.sizeHint());
    expectEveryStopShowsFocus(panel, "now playing, computer audio", 3);
}

TEST(FocusRing, TheSpotifyBrowserAndItsDevicePicker)
{
    FaceplateRig rig;
    auto service = std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; });
    SpotifyStore spotify(rig.store(), service);
    SpotifyBrowserSheet sheet(spotify, [] {});
    spotify.openBrowser();
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spotify.playlists().isEmpty() && spotify.nowPlaying(); }, 3000));
    // The search view with its field.
    expectEveryStopShowsFocus(sheet, "browser, search", 6);
    // A playlist: its Play capsule and its first songs with their menus.
    showSpotifyPlaylist(spotify, spotify.playlists().first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return spotify.trackList() && !spotify.trackList()->tracks.isEmpty(); }, 3000));
    QApplication::processEvents();
    expectEveryStopShowsFocus(sheet, "browser, playlist", 9);

    SpotifyDevicePopover popover(spotify, nullptr);
    popover.adjustSize();
    popover.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spotify.devices().isEmpty() && !spotify.loadingDevices(); }, 3000));
    popover.adjustSize();
    // "Refresh devices" and the rows.
    expectEveryStopShowsFocus(popover, "device picker", 3);
}

// The ring is the faceplate's: the same colour and width wherever it is drawn.
TEST(FocusRing, IsTheFaceplatesRing)
{
    for (const double ratio : {1.0, 2.0}) {
        QImage image(QSize(40, 30) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QPainter painter(&image);
        paintFocusRing(painter, QRectF(10, 10, 20, 10), 3);
        painter.end();
        // Along the top edge, the two points above the outline are the ring, whole pixels.
        QColor expected = focusRingColour();
        const QRgb ring = qRgb(int(std::lround(expected.red() * expected.alphaF())),
                               int(std::lround(expected.green() * expected.alphaF())),
                               int(std::lround(expected.blue() * expected.alphaF())));
        for (int y = int(8 * ratio); y < int(10 * ratio); ++y) {
            const QRgb p = image.pixel(int(20 * ratio), y);
            EXPECT_NEAR(qRed(p), qRed(ring), 2) << ratio << " " << y;
            EXPECT_NEAR(qGreen(p), qGreen(ring), 2) << ratio << " " << y;
        }
        EXPECT_EQ(image.pixel(int(20 * ratio), int(10 * ratio)), qRgb(0, 0, 0)) << "the body itself stays as it is";
        EXPECT_EQ(image.pixel(int(20 * ratio), int(8 * ratio) - 1), qRgb(0, 0, 0)) << "nothing beyond the ring";
    }
}
