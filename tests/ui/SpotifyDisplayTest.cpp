// The browser's display glass: its four rounded corners are drawn alike, smooth and with the
// accent edge running round them, while what it holds is still cut at the corners.
#include "ui/SpotifyBrowser/SpotifyDisplay.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tw;

namespace {
constexpr int kCorner = 12; // the corner radius and a little more

// A white page holding a display of 200 x 120 at (10, 10), rendered at the pixel ratio.
struct Page : QWidget {
    Page() : display(new SpotifyDisplay(this)), content(new QWidget(display))
    {
        auto *layout = new QVBoxLayout(display);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        resize(220, 140);
        display->setGeometry(10, 10, 200, 120);
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
    QImage shot(double ratio)
    {
        QApplication::processEvents();
        QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        render(&image);
        return image;
    }
    SpotifyDisplay *display;
    QWidget *content;
};

// The square of a corner of the display, turned so that its corner is at the top left.
QImage corner(const QImage &image, double ratio, bool right, bool bottom)
{
    const int side = int(kCorner * ratio);
    const int left = int((right ? 210 - kCorner : 10) * ratio);
    const int top = int((bottom ? 130 - kCorner : 10) * ratio);
    return image.copy(left, top, side, side).mirrored(right, bottom);
}

int difference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}
} // namespace

TEST(SpotifyDisplay, TheTopCornersAreAsSmoothAsTheBottomOnes)
{
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        Page page;
        page.show();
        const QImage image = page.shot(ratio);
        const QImage bottomLeft = corner(image, ratio, false, true);
        const QImage bottomRight = corner(image, ratio, true, true);
        for (const bool right : {false, true}) {
            const QImage top = corner(image, ratio, right, false);
            const QImage &bottom = right ? bottomRight : bottomLeft;
            int worst = 0;
            for (int y = 0; y < top.height(); ++y)
                for (int x = 0; x < top.width(); ++x)
                    worst = std::max(worst, difference(top.pixel(x, y), bottom.pixel(x, y)));
            // The glass's fill runs darker towards the bottom right: a few steps, no more.
            EXPECT_LE(worst, 24) << (right ? "top right" : "top left");
            // Smoothed: the rim holds shades between the page's white and the glass.
            int partial = 0;
            for (int y = 0; y < top.height(); ++y)
                for (int x = 0; x < top.width(); ++x)
                    partial += qRed(top.pixel(x, y)) < 245 && qRed(top.pixel(x, y)) > 70 ? 1 : 0;
            EXPECT_GE(partial, int(6 * ratio)) << (right ? "top right" : "top left");
        }
        // The edge runs on round the corner: along the diagonal from the corner inward, the
        // accent edge comes before the dark glass.
        const QImage topLeft = corner(image, ratio, false, false);
        bool edge = false;
        for (int i = 0; i < topLeft.width() && !edge; ++i) {
            const QRgb p = topLeft.pixel(i, i);
            edge = qRed(p) > qBlue(p) + 20 && qRed(p) < 245;
        }
        EXPECT_TRUE(edge) << "no accent edge at the top-left corner";
    }
}

TEST(SpotifyDisplay, WhatItHoldsIsCutAtTheCorners)
{
    Page page;
    page.content->setAutoFillBackground(true);
    QPalette green = page.content->palette();
    green.setColor(QPalette::Window, Qt::green);
    page.content->setPalette(green);
    page.show();
    const QImage image = page.shot(1);
    for (const QPoint p : {QPoint(10, 10), QPoint(209, 10), QPoint(10, 129), QPoint(209, 129)})
        EXPECT_NE(image.pixel(p), qRgb(0, 255, 0)) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixel(110, 70), qRgb(0, 255, 0)) << "the middle is the content's";
}
