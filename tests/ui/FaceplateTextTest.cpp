// The faceplate's fixed texts and numbers: decibel texts, the canvas scale, the marquee's
// motion and the signal strip's reading.
#include "ui/Controls/DecibelText.h"
#include "ui/Faceplate/FaceplateLayout.h"
#include "ui/Faceplate/FrontPanelModel.h"
#include "ui/Faceplate/SignalStripModel.h"

#include <gtest/gtest.h>

using namespace tw;

// Working in half-decibel steps shows the rule: -35.26 is -70.52 steps, which rounds to -71 and
// reads -35.5, while -35.24 is -70.48 steps and reads -35.0.
TEST(DecibelText, HalfDecibelsRoundHalfAwayFromZero)
{
    struct Case {
        double v;
        const char *text;
    };
    // -35.25 and -19.75 are the ties, exact in binary, and both move to the larger magnitude; a
    // plain floor(x + 0.5) would give -35.0 and -19.5.
    const Case cases[] = {{-35.26, "-35.5"}, {-35.24, "-35.0"}, {-35.25, "-35.5"}, {-20.2, "-20.0"},
                          {-19.75, "-20.0"}, {0.0, "0.0"},      {16.5, "16.5"},    {-32.5, "-32.5"}};
    for (const Case &c : cases)
        EXPECT_EQ(halfDecibelText(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(DecibelText, ToneLevelsAreHalfDecibelsWithASign)
{
    // The argument counts half-decibel steps, so 3 reads as 1.5 dB; zero takes no sign.
    EXPECT_EQ(toneLevelText(3), QStringLiteral("+1.5 dB"));
    EXPECT_EQ(toneLevelText(0), QStringLiteral("0.0 dB"));
    EXPECT_EQ(toneLevelText(-12), QStringLiteral("-6.0 dB"));
    EXPECT_EQ(toneLevelText(24), QStringLiteral("+12.0 dB"));
}

TEST(FaceplateLayout, CanvasScalesUniformlyAndCentres)
{
    struct Case {
        QSizeF area;
        double scale;
        QRectF frame;
    };
    // The scale is the smaller of width / 1536 and height / 1024, and the spare space is split
    // evenly. For 2000 x 800 that is 800 / 1024 = 0.78125, a frame 1200 wide and a left margin of
    // (2000 - 1200) / 2 = 400. An empty area gives scale 0 and an empty frame.
    const Case cases[] = {
        {{960, 640}, 0.625, {0, 0, 960, 640}},
        {{1152, 768}, 0.75, {0, 0, 1152, 768}},
        {{2000, 800}, 0.78125, {400, 0, 1200, 800}},
        {{1152, 1000}, 0.75, {0, 116, 1152, 768}},
        {{0, 0}, 0.0, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(canvasScaleFor(c.area), c.scale) << c.area.width();
        EXPECT_EQ(canvasFrameFor(c.area), c.frame) << c.area.width();
    }
}

TEST(FaceplateLayout, BlocksStayOnTheCanvasAndApart)
{
    for (const bool soundModes : {true, false}) {
        const FaceplateLayout l = faceplateLayout(soundModes);
        const QRectF canvas(QPointF(0, 0), kCanvasSize);
        // The sound-mode row is not in this list because it is empty without sound modes; its own
        // check comes below.
        for (const QRectF &r : {l.header, l.nowPlaying, l.signalStrip, l.volumeSection, l.powerMuteColumn, l.inputRow,
                                l.zoneSwitch, l.soundPanel, l.footer})
            EXPECT_TRUE(canvas.contains(r)) << r.x() << "," << r.y();
        // The strip hangs 12 to 64 points below the now-playing panel, as wide as it.
        EXPECT_DOUBLE_EQ(l.signalStrip.top() - l.nowPlaying.bottom(), 12.0);
        EXPECT_DOUBLE_EQ(l.signalStrip.height(), 52.0);
        EXPECT_DOUBLE_EQ(l.signalStrip.width(), l.nowPlaying.width());
        EXPECT_DOUBLE_EQ(l.nowPlaying.height(), 290.0);
        EXPECT_LT(l.signalStrip.bottom(), l.topDivider.top());
        EXPECT_LT(l.soundPanel.bottom(), l.footer.top());
        EXPECT_EQ(l.soundModeRow.isEmpty(), !soundModes);
        // The right edge stays 40 points inside the 1536-point canvas with or without the
        // sound-mode row.
        EXPECT_DOUBLE_EQ(l.soundPanel.right(), 1496.0);
    }
}

TEST(MarqueeMotion, RestsScrollsRestsAndJumpsBack)
{
    // 70 points of overflow: a 7 s cycle.
    EXPECT_DOUBLE_EQ(MarqueeMotion::cycle(70), 7.0);
    struct Case {
        double t, x;
    };
    // The line rests for 2 s, moves 70 points at 35 points a second until 4 s, then holds until
    // the cycle wraps at 7 s. Time 10 is therefore 3 s into the second cycle, and a negative time
    // counts as the starting rest.
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 35}, {4, 70}, {6.9, 70}, {7.0, 0}, {8, 0}, {10, 35}};
    for (const Case &c : cases)
        EXPECT_NEAR(MarqueeMotion::shift(70, c.t), c.x, 1e-9) << c.t;
    // At 3 s an overflowing line would be moving, so a zero here shows that text which fits never
    // scrolls.
    EXPECT_DOUBLE_EQ(MarqueeMotion::shift(0, 3), 0.0);
    EXPECT_DOUBLE_EQ(MarqueeMotion::shift(-5, 3), 0.0);
}

TEST(SignalStripModel, ReadsAsOneLineAndLightsOnlyKnownValues)
{
    SignalInfo info;
    info.audio = SignalInfo::Audio{};
    info.audio->error = 0;
    info.audio->format = QStringLiteral(" Dolby Atmos ");
    info.audio->fs = QStringLiteral("48 kHz");
    info.audio->bit = QStringLiteral("24 bit");
    const SignalStripValues active(info, true);
    EXPECT_EQ(signalStripLabel(active),
              QStringLiteral("Signal, format Dolby Atmos, sample rate 48 kHz, bit depth 24 bit"));
    // One format text can light several lamps.
    EXPECT_EQ(active.lights, (QSet<FormatLight>{FormatLight::dolby, FormatLight::atmos}));
    EXPECT_TRUE(readoutLit(active, active.format));

    // Dashes count as no value, and only the readout holding them goes dark.
    info.audio->bit = QStringLiteral("---");
    const SignalStripValues noDepth(info, true);
    EXPECT_FALSE(readoutLit(noDepth, noDepth.bitDepth));
    EXPECT_TRUE(readoutLit(noDepth, noDepth.sampleRate));

    // The same info now reads as dashes throughout, because the second argument overrides what it
    // holds.
    const SignalStripValues inactive(info, false);
    EXPECT_EQ(signalStripLabel(inactive),
              QString::fromUtf8("Signal, format \u2014, sample rate \u2014, bit depth \u2014"));
    // Even a valid text stays unlit when the values are inactive.
    EXPECT_FALSE(readoutLit(inactive, QStringLiteral("48 kHz")));
}
