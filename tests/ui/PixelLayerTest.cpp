// Kept pictures: a layer (or the pictures shared by every caller) draws what painting directly
// draws, is painted anew exactly when its key or its placement on the pixel grid changes, and
// a window that keeps its pictures shows every change of state or size just as a newly made
// window does.
#include "FaceplateTestSupport.h"

#include "platform/MotionPreference.h"
#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "store/MockReceiver.h"
#include "ui/ContentView.h"
#include "ui/Controls/PixelLayer.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace tw;
using namespace tw::test;

namespace {
// The largest difference of any channel of any pixel.
int largestDifference(const QImage &first, const QImage &second)
{
    const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            largest = std::max({largest, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
    }
    return largest;
}

// Antialiased shapes, a gradient and text: what a faceplate part is made of.
void paintSample(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(QPointF(10, 10), QPointF(10, 90));
    gradient.setColorAt(0, QColor(200, 120, 40, 200));
    gradient.setColorAt(1, QColor(20, 10, 5, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(10.3, 10.6, 120.2, 80.1), 12, 12);
    p.setPen(QPen(QColor(255, 180, 90, 160), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(60.5, 20.25, 55.3, 55.3));
    p.setPen(QColor(240, 200, 150));
    p.drawText(QRectF(16, 30, 110, 40), Qt::AlignCenter, QStringLiteral("-32.5 dB"));
}

struct Placement {
    double ratio;
    double scale;
    QPointF offset;
};

QImage canvas(double ratio)
{
    QImage image(QSize(160, 110) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(40, 40, 44));
    return image;
}

// Paints through the placement: straight onto the canvas, or through layer.
QImage painted(const Placement &at, PixelLayer *layer, const QString &key = QStringLiteral("k"),
               int *paints = nullptr)
{
    QImage image = canvas(at.ratio);
    QPainter p(&image);
    p.translate(at.offset);
    p.scale(at.scale, at.scale);
    const auto paint = [paints](QPainter &q) {
        if (paints)
            ++*paints;
        paintSample(q);
    };
    if (layer)
        layer->draw(p, QRectF(0, 0, 140, 100), key, paint);
    else
        paint(p);
    return image;
}
} // namespace

TEST(PixelLayer, DrawsWhatPaintingDirectlyDraws)
{
    const Placement placements[] = {
        {1.0, 1.0, {0, 0}},
        {2.0, 0.75, {0.3, 0.6}},
        {1.5, 1.1, {3.25, 1.5}},
        {1.25, 0.9, {0.1, 7.7}},
    };
    for (const Placement &at : placements) {
        PixelLayer layer;
        const QImage direct = painted(at, nullptr);
        // Compositing a picture rounds a little differently from painting each shape.
        EXPECT_LE(largestDifference(painted(at, &layer), direct), 3) << at.ratio << " " << at.scale;
        EXPECT_LE(largestDifference(painted(at, &layer), direct), 3) << "kept, " << at.ratio << " " << at.scale;
    }
}

TEST(PixelLayer, PaintsAnewOnlyWhenKeyOrPlacementChanges)
{
    PixelLayer layer;
    int paints = 0;
    const Placement at{2.0, 0.75, {0.3, 0.6}};
    painted(at, &layer, QStringLiteral("a"), &paints);
    painted(at, &layer, QStringLiteral("a"), &paints);
    EXPECT_EQ(paints, 1);

    // Whole device pixels further on: the same picture, in its new place.
    const Placement moved{2.0, 0.75, {0.3 + 3.5, 0.6 + 1.0}};
    EXPECT_LE(largestDifference(painted(moved, &layer, QStringLiteral("a"), &paints), painted(moved, nullptr)), 3);
    EXPECT_EQ(paints, 1);

    const Placement halfPixel{2.0, 0.75, {0.3 + 0.25, 0.6}};
    painted(halfPixel, &layer, QStringLiteral("a"), &paints);
    EXPECT_EQ(paints, 2);
    painted(halfPixel, &layer, QStringLiteral("b"), &paints);
    EXPECT_EQ(paints, 3);
    painted({2.0, 0.8, {0.3 + 0.25, 0.6}}, &layer, QStringLiteral("b"), &paints);
    EXPECT_EQ(paints, 4);
    layer.clear();
    painted({2.0, 0.8, {0.3 + 0.25, 0.6}}, &layer, QStringLiteral("b"), &paints);
    EXPECT_EQ(paints, 5);

    // A turned painter is painted on directly, every time, and keeps its own state.
    for (int i = 0; i < 2; ++i) {
        QImage image = canvas(1.0);
        QPainter p(&image);
        p.rotate(10);
        const QTransform before = p.worldTransform();
        layer.draw(p, QRectF(0, 0, 140, 100), QStringLiteral("b"), [&](QPainter &q) {
            ++paints;
            q.translate(5, 5);
        });
        EXPECT_EQ(p.worldTransform(), before);
    }
    EXPECT_EQ(paints, 7);
}

namespace {
// Paints through the placement by way of the pictures shared by every caller.
QImage paintedKept(const Placement &at, const QString &key, int &paints)
{
    QImage image = canvas(at.ratio);
    QPainter p(&image);
    p.translate(at.offset);
    p.scale(at.scale, at.scale);
    drawKept(p, QRectF(0, 0, 140, 100), key, [&paints](QPainter &q) {
        ++paints;
        paintSample(q);
    });
    return image;
}
} // namespace

TEST(PixelLayer, SharedPicturesServeOnlyTheSameKeyAtTheSamePlaceWithinAPixel)
{
    int paints = 0;
    const Placement at{2.0, 0.75, {0.3, 0.6}};
    const struct {
        const char *what;
        Placement at;
        QString key;
        int paintsAfter;
    } draws[] = {
        {"first", at, QStringLiteral("shared a"), 1},
        {"again", at, QStringLiteral("shared a"), 1},
        {"whole pixels further on", {2.0, 0.75, {0.3 + 3.5, 0.6 + 1.0}}, QStringLiteral("shared a"), 1},
        {"half a pixel further on", {2.0, 0.75, {0.3 + 0.25, 0.6}}, QStringLiteral("shared a"), 2},
        {"the first place, still kept", at, QStringLiteral("shared a"), 2},
        {"another scale", {2.0, 0.8, {0.3, 0.6}}, QStringLiteral("shared a"), 3},
        {"another key", at, QStringLiteral("shared b"), 4},
    };
    for (const auto &draw : draws) {
        const QImage kept = paintedKept(draw.at, draw.key, paints);
        EXPECT_EQ(paints, draw.paintsAfter) << draw.what;
        EXPECT_LE(largestDifference(kept, painted(draw.at, nullptr)), 3) << draw.what;
    }
}

namespace {
class KeptPictures : public ::testing::Test {
protected:
    // Colours change at once, not over an animation the comparison would catch halfway.
    void SetUp() override { MotionPreference::shared().setReduceMotion(true); }
    void TearDown() override { MotionPreference::shared().setReduceMotion(reducedBefore); }

    // The window painted as on its screen, so the pictures it keeps for the screen are used.
    static QImage grab(ContentView &view)
    {
        QCoreApplication::processEvents();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    }

    std::unique_ptr<ContentView> window(QSize size)
    {
        auto view = std::make_unique<ContentView>(rig.store(), spotify);
        view->resize(size);
        view->show();
        QCoreApplication::processEvents();
        // Keyboard focus rings depend on which window was shown last: none for the comparison.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        return view;
    }

    bool reducedBefore = MotionPreference::shared().reduceMotion();
    FaceplateRig rig;
    SpotifyStore spotify{rig.store(), std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; })};
};
} // namespace

TEST_F(KeptPictures, AWindowShowsEveryChangeAsANewWindowDoes)
{
    const QSize size(1152, 768);
    struct Change {
        const char *what;
        std::function<void()> apply;
        QSize size;
    };
    const Change changes[] = {
        {"volume",
         [&] {
             rig.editStatus([](ZoneStatus &z) {
                 z.actualVolume = ActualVolume{QStringLiteral("db"), -12.0, QStringLiteral("dB")};
             });
         },
         size},
        {"power off", [&] { rig.editStatus([](ZoneStatus &z) { z.power = QStringLiteral("standby"); }); }, size},
        {"input", [&] { rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("hdmi1"); }); }, size},
        {"album art gone, and its tint", [&] {
             auto mock = test::receiverBehindGate<MockReceiver>(rig.store());
             ASSERT_TRUE(mock);
             mock->playInfo.albumartUrl = QStringLiteral("/nothing.jpg");
             mock->playInfo.albumartId = 2;
             await(rig.store().refresh(YXCEvent::Refresh::playInfo()));
         },
         size},
        {"smaller window", [] {}, QSize(1000, 700)},
        {"front-panel display", [&] { rig.store().settings().setFrontPanelDisplay(true); }, size},
    };
    for (const Change &change : changes) {
        auto warm = window(size);
        const QImage before = grab(*warm);
        change.apply();
        warm->resize(change.size);
        const QImage after = grab(*warm);
        EXPECT_NE(after, before) << change.what;
        auto fresh = window(change.size);
        EXPECT_EQ(largestDifference(after, grab(*fresh)), 0) << change.what;
    }
}

TEST_F(KeptPictures, APartOfTheWindowRepaintedLeavesNothingStale)
{
    // What the screen holds after a change, with only the changed parts repainted, against
    // the same window repainted whole.
    const auto onScreen = [](ContentView &view) {
        // A view refreshes in one turn of the event loop, and repaints in the next.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        return view.screen()->grabWindow(view.winId()).toImage();
    };
    const auto volume = [&](double dB) {
        return [this, dB] {
            rig.editStatus([dB](ZoneStatus &z) { z.actualVolume = ActualVolume{QStringLiteral("db"), dB, QStringLiteral("dB")}; });
        };
    };
    const auto mute = [&](bool on) {
        return [this, on] { rig.editStatus([on](ZoneStatus &z) { z.mute = on; }); };
    };
    struct Change {
        const char *what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a far turn of the volume", volume(-72.5)},
        {"a step", volume(-72.0)},
        {"a shorter readout", volume(-9.0)},
        {"muted", mute(true)},
        {"a volume while muted", volume(-30.5)},
        {"unmuted", mute(false)},
        {"a lower cap", [&] { rig.store().settings().setMaxVolumeDB(-25.0); }},
        {"power off", [&] { rig.editStatus([](ZoneStatus &z) { z.power = QStringLiteral("standby"); }); }},
        {"a volume while off", volume(-40.0)},
    };
    auto view = window(QSize(1152, 768));
    for (const Change &change : changes) {
        const QImage before = onScreen(*view);
        change.apply();
        const QImage after = onScreen(*view);
        EXPECT_NE(after, before) << change.what;
        view->update();
        EXPECT_EQ(largestDifference(after, onScreen(*view)), 0) << change.what;
    }
}
