// The faceplate look: button faces (their size, focus ring and labels), the brushed-metal
// hairlines and the symbol registry.
#include "ui/Controls/BrushedMetalBackground.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/Controls/HardwareButtonStyle.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/LampButton.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PanelDivider.h"
#include "ui/Controls/RoundButton.h"
#include "ui/Faceplate/FaceplateButton.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;

namespace {
// Renders the widget alone, without the window background, onto transparency.
QImage render(QWidget &widget, QSize size)
{
    // The widget takes the image's size first, so at pixel ratio 1 a pixel position in the image
    // is the same position in the widget, and the tests below can name pixels by the widget's own
    // coordinates.
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Clearing it means that whatever alpha a test reads
    // was painted by the widget.
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

// Reads the look as plain values from face(), whose argument is the pressed state, so no widget
// has to be painted to check colours, widths and shadow.
TEST(HardwareButtonStyle, FacesFollowSelectionAndPress)
{
    const HardwareButtonStyle selected{true, 8};
    const auto lit = selected.face(false);
    EXPECT_EQ(lit.label, panelAmberLit());
    EXPECT_EQ(lit.border, panelAmber());
    EXPECT_DOUBLE_EQ(lit.borderWidth, 1.5);
    EXPECT_DOUBLE_EQ(lit.shadowRadius, 6.0);
    // QColor keeps alpha as a 16-bit integer, so 0.35 comes back as 22937/65535, about 0.349996.
    // Hence a tolerance rather than an exact match.
    EXPECT_NEAR(lit.shadow.alphaF(), 0.35, 1e-3);
    // rgb() reports the colour as opaque, so this compares the hue alone and the shadow's
    // translucency does not get in the way.
    EXPECT_EQ(lit.shadow.rgb(), panelAmber().rgb());
    EXPECT_DOUBLE_EQ(lit.opacity, 1.0);
    // A pressed selected button keeps its amber body, at 0.75 opacity.
    const auto pressed = selected.face(true);
    EXPECT_EQ(pressed.gradientTop, lit.gradientTop);
    EXPECT_DOUBLE_EQ(pressed.opacity, 0.75);

    const HardwareButtonStyle plain{false, 8};
    const auto off = plain.face(false);
    EXPECT_EQ(off.label, panelLabel());
    EXPECT_DOUBLE_EQ(off.borderWidth, 1.0);
    EXPECT_NEAR(off.border.alphaF(), 0.09, 1e-3);
    EXPECT_EQ(off.border.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(off.shadow.alphaF(), 0.6, 1e-3);
    EXPECT_DOUBLE_EQ(off.shadowRadius, 2.0);
    EXPECT_DOUBLE_EQ(off.shadowOffsetY, 1.0);
}

// One button is painted selected and then plain, so the test also shows that setSelected(false)
// takes the warm body away again.
TEST(HardwareButtonStyle, SelectedButtonPaintsAmberBody)
{
    HardwareButton button(QStringLiteral("HDMI 1"));
    button.setSelected(true);
    const QImage image = render(button, {120, 48});
    // The body's centre-left is the warm gradient: red above blue, not grey.
    const QColor body = image.pixelColor(20, 24);
    // The margin of 10 levels keeps a nearly neutral grey from passing as amber.
    EXPECT_GT(body.red(), body.blue() + 10);
    button.setSelected(false);
    const QColor grey = render(button, {120, 48}).pixelColor(20, 24);
    EXPECT_NEAR(grey.red(), grey.blue(), 2);
}

// Selecting a button changes its colours, not its size: the body fills the same rectangle
// with the shadow in the room around it.
TEST(HardwareButtonStyle, SelectedAndPlainBodiesHaveOneSize)
{
    HardwareButton button(QStringLiteral("HDMI 1"));
    for (bool selected : {false, true}) {
        button.setSelected(selected);
        const QImage image = render(button, {120, 48});
        // In a frame 120 wide, columns 3 and 116 mirror each other (3 + 116 = 119), so these two
        // checks ask for the same three-pixel room on both sides.
        EXPECT_EQ(qAlpha(image.pixel(3, 24)), 255) << "body reaches the room's edge, selected " << selected;
        EXPECT_EQ(qAlpha(image.pixel(116, 24)), 255) << "selected " << selected;
        EXPECT_EQ(qAlpha(image.pixel(60, 3)), 255) << "selected " << selected;
        EXPECT_LT(qAlpha(image.pixel(0, 24)), 255) << "the frame's edge is shadow, selected " << selected;
    }
}

// A label longer than the button ends in "…" instead of being cut at both sides.
TEST(HardwareButtonStyle, LongLabelsElide)
{
    HardwareButton button(QStringLiteral("Living Room and Kitchen"));
    const QImage image = render(button, {60, 30});
    // The body's first and last columns of text room stay clear of lettering.
    const auto inked = [&](int x) {
        // Rows 6 to 23 of 30 keep the body's top and bottom edges out of the scan. Light lettering
        // shows as a grey level above 120, which the darker body has to stay under for this to
        // work.
        for (int y = 6; y < 24; ++y)
            if (qGray(image.pixel(x, y)) > 120)
                return true;
        return false;
    };
    // Columns 5 and 54 are mirror images in a width of 60. A centred label that was cut instead of
    // elided could run through both.
    EXPECT_FALSE(inked(5));
    EXPECT_FALSE(inked(54));
}

// Every hardware control shows keyboard focus with a ring in the hardware look.
TEST(HardwareButtonStyle, FocusShowsARing)
{
    // The window is the parent of all four controls and deletes them when it goes out of scope, so
    // the bare new calls need no matching delete.
    QWidget window;
    window.resize(400, 200);
    auto *plain = new HardwareButton(QStringLiteral("Quit"), &window);
    plain->setGeometry(10, 10, 120, 40);
    auto *faceplate = new FaceplateButton(&window);
    faceplate->setPlainText(QStringLiteral("Tuner"));
    faceplate->setCanvasRect(QRectF(140, 10, 120, 60));
    auto *lamp = new LampButton(&window);
    lamp->setPlainText(QStringLiteral("Extra Bass"));
    lamp->setCanvasRect(QRectF(270, 10, 110, 80));
    auto *round = new RoundButton(&window);
    round->placeFace(QPointF(40, 110), 50);
    round->setSymbol(QStringLiteral("power"));
    window.show();
    window.activateWindow();
    // A widget has keyboard focus only while its window is the active one. Without this wait the
    // hasFocus() checks below could fail for reasons unrelated to the ring.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QWidget *control : std::initializer_list<QWidget *>{plain, faceplate, lamp, round}) {
        control->clearFocus(); // the window gave its first control the focus
        ASSERT_FALSE(control->hasFocus());
        const QImage before = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus()) << control->metaObject()->className();
        const QImage focused = control->grab().toImage();
        int differing = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x)
                differing += focused.pixel(x, y) != before.pixel(x, y);
        // The bound comes to width plus height, half the control's perimeter: at pixel ratio 1 the
        // 120 by 40 button must change in more than 160 pixels. A small mark in one corner is not
        // enough.
        EXPECT_GT(differing, 2 * (focused.width() + focused.height()) / 2) << control->metaObject()->className();
        // The ring is amber.
        bool amber = false;
        for (int y = 0; y < focused.height() && !amber; ++y)
            for (int x = 0; x < focused.width() && !amber; ++x) {
                const QColor c = focused.pixelColor(x, y);
                // Only pixels that changed with focus count, so amber already present in the
                // unfocused look cannot satisfy the check.
                amber = focused.pixel(x, y) != before.pixel(x, y) && c.red() > c.blue() + 20;
            }
        EXPECT_TRUE(amber) << control->metaObject()->className();
        control->clearFocus();
    }
}

// Qt's buttons turn an ampersand in their text into an Alt shortcut, so "R&B" would answer to
// Alt+B. An empty shortcut shows that neither the constructor nor setLabelText lets that happen,
// and labelText() must still return the name as it was given.
TEST(HardwareButtonStyle, LabelsArePlainText)
{
    // Labels may be receiver names: an ampersand is text, not a keyboard mnemonic.
    HardwareButton button(QStringLiteral("R&B"));
    EXPECT_TRUE(button.shortcut().isEmpty());
    button.setLabelText(QStringLiteral("&TV"));
    EXPECT_TRUE(button.shortcut().isEmpty());
    EXPECT_EQ(button.labelText(), QStringLiteral("&TV"));
}

// The count is 2.2 lines per point of height, rounded down: 10 gives 22, and 0.4 gives 0.88 and so
// none. A negative height must also give none rather than wrap round to a huge unsigned count.
TEST(BrushedMetal, HairlineCountFollowsHeight)
{
    struct Case {
        QSizeF size;
        std::size_t lines;
    };
    const Case cases[] = {
        {{300, 100}, 220}, {{300, 0.4}, 0}, {{300, 0}, 0}, {{300, 10}, 22}, {{300, -5}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(brushedMetalHairlines(c.size).size(), c.lines) << c.size.height();
}

// Repeats the generator step by step beside the real one. The order of the shifts and the 64-bit
// width both matter, since bits pushed off the top are dropped. The state advances before each
// value is read, and the remainder below 1000000 divided by 1e6 gives at most 0.999999. Xorshift
// never leaves a state of zero, so the seed must not be zero.
TEST(BrushedMetal, GeneratorIsXorshiftFromFixedSeed)
{
    std::uint64_t state = HairlineRandom::kSeed;
    HairlineRandom random;
    for (int i = 0; i < 50; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double expected = double(state % 1000000) / 1e6;
        const double got = random.next();
        ASSERT_DOUBLE_EQ(got, expected);
        ASSERT_GE(got, 0.0);
        ASSERT_LT(got, 1.0);
    }
}

TEST(BrushedMetal, PatternIsStableAndScalesWithSize)
{
    const auto a = brushedMetalHairlines({200, 50});
    const auto b = brushedMetalHairlines({200, 50});
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].line, b[i].line);
        EXPECT_EQ(a[i].colour, b[i].colour);
    }
    const auto wide = brushedMetalHairlines({400, 50});
    // The loop indexes both lists with one counter, so unequal lengths have to end the test here.
    ASSERT_EQ(wide.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Horizontal positions are fractions of the width while vertical ones ignore it: a line
        // starting at 30 in a width of 200 starts at 60 in a width of 400, at the same height.
        EXPECT_DOUBLE_EQ(wide[i].line.x1(), 2 * a[i].line.x1());
        EXPECT_DOUBLE_EQ(wide[i].line.y1(), a[i].line.y1());
        // White lines at opacity a in [0.012, 0.047), black ones at twice that.
        const QColor c = a[i].colour;
        // Red alone tells white lines from black ones. The bounds are slightly wider than the
        // nominal ranges to absorb rounding: black runs from 0.024 to 0.094 and is checked from
        // 0.0239 to 0.095.
        if (c.red() == 255)
            EXPECT_TRUE(c.alphaF() >= 0.0119 && c.alphaF() < 0.048);
        else
            EXPECT_TRUE(c.alphaF() >= 0.0239 && c.alphaF() < 0.095);
        // Lines may start up to a fifth of the width left of the edge, so for a width of 200 x1
        // lies between -40 and 80.
        EXPECT_GE(a[i].line.x1(), -0.2 * 200);
        EXPECT_LE(a[i].line.x1(), 0.4 * 200);
    }
    // Two renders at the same size are pixel-identical.
    BrushedMetalBackground one, two;
    EXPECT_EQ(render(one, {160, 90}), render(two, {160, 90}));
}

// The upper row is the dark groove and the lower one the faint light edge; the vertical divider
// has the same pair as left and right columns. The image stores alpha in 8 bits, so 0.07 becomes
// 18/255, about 0.0706, well within the tolerance.
TEST(PanelDivider, GrooveOverLightEdge)
{
    PanelDivider across;
    const QImage h = render(across, {40, 2});
    EXPECT_NEAR(h.pixelColor(10, 0).alphaF(), 0.7, 0.01);
    EXPECT_EQ(h.pixelColor(10, 0).red(), 0);
    EXPECT_NEAR(h.pixelColor(10, 1).alphaF(), 0.07, 0.01);
    VerticalPanelDivider down;
    const QImage v = render(down, {2, 40});
    EXPECT_NEAR(v.pixelColor(0, 10).alphaF(), 0.7, 0.01);
    EXPECT_NEAR(v.pixelColor(1, 10).alphaF(), 0.07, 0.01);
}

TEST(IconRegistry, EverySymbolTheViewsUseIsBundled)
{
    // This list is kept by hand: a symbol that a view starts to use is covered only once its name
    // is added here.
    const char *used[] = {
        "hifireceiver", "hifispeaker", "speaker.wave.2", "speaker.wave.2.fill", "speaker.slash",
        "speaker.slash.fill",
        "power", "play.fill", "pause.fill", "backward.end.fill", "forward.end.fill",
        "play.circle", "waveform.circle.fill", "airplayaudio", "airplay.audio", "appletv.fill",
        "playstation.logo", "tv", "radio", "opticaldisc", "music.note", "music.note.list",
        "magnifyingglass", "heart", "heart.fill", "plus", "checkmark", "chevron.down",
        "arrow.clockwise", "arrow.up.forward.app", "ellipsis", "trash", "laptopcomputer",
        "iphone", "ipad", "circle.hexagongrid.circle",
    };
    for (const char *name : used) {
        const QString symbol = QString::fromLatin1(name);
        EXPECT_TRUE(IconRegistry::hasSymbol(symbol)) << name;
        const QImage image = IconRegistry::pixmap(symbol, 24, panelAmber()).toImage();
        ASSERT_FALSE(image.isNull()) << name;
        // Something is drawn, and only in the requested colour.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Soft edge pixels are left out, because recovering a colour from premultiplied
                // storage loses precision as alpha falls.
                if (c.alpha() > 200) {
                    ++painted;
                    EXPECT_NEAR(c.red(), panelAmber().red(), 2) << name;
                }
            }
        // A pixmap of the right size with nothing drawn on it would pass the null check, so some
        // solid pixels are required too.
        EXPECT_GT(painted, 10) << name;
    }
}

// Covers an unknown name, an empty one and two that would lead elsewhere if used as file paths.
// Each must give a null pixmap, which a caller can test for, rather than a placeholder picture.
TEST(IconRegistry, UnknownOrPathLikeNamesGiveNothing)
{
    for (const char *name : {"no.such.symbol", "", "../icons.qrc", "/etc/passwd"}) {
        EXPECT_FALSE(IconRegistry::hasSymbol(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(IconRegistry::pixmap(QString::fromLatin1(name), 24, Qt::white).isNull());
    }
    EXPECT_TRUE(IconRegistry::icon(QStringLiteral("nope")).isNull());
    // Shows that the registry does hold symbols, so the refusals above do not come merely from an
    // empty one.
    EXPECT_TRUE(IconRegistry::symbolNames().contains(QStringLiteral("hifireceiver")));
}
