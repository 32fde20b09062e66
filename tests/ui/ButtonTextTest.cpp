// Names from outside (receivers, zones, inputs, scenes) on buttons, menu entries and tooltips:
// each kind shows an ampersand as it is, and a screen reader reads exactly what is shown.
#include "tests/support/QtPrinters.h"
#include "ui/Faceplate/ChoiceStrip.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/Controls/PlainToolTip.h"
#include "ui/NowPlaying/NowPlayingButtons.h"

#include <QAccessible>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tw;

namespace {

QAccessibleInterface *reader(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

TEST(ButtonText, OutsideNamesAreReadAsShown)
{
    const QString rock = QStringLiteral("Rock & Roll");
    const QString den = QStringLiteral("Den & Hall");
    HardwareButton scene(rock);
    HardwareButton zone(QStringLiteral("Main"));
    zone.setLabelText(den);
    PanelButton capsule(PanelButton::capsule());
    capsule.setLabel(rock);
    ChoiceStrip::Look look;
    look.menuName = QStringLiteral("More inputs");
    look.favouriteLabel = [](const InputChoice &) { return FaceplateButtonLabel{}; };
    ChoiceStrip strip(look);
    const InputChoice favourite{rock, QString(), QStringLiteral("hdmi1"), rock};
    const InputChoice entry{den, QString(), QStringLiteral("av1"), den};
    strip.setChoices({favourite}, {entry}, den, true, QString());

    struct Case {
        const char *what;
        QAccessibleInterface *reader;
        QAccessible::Text text;
        QString shown;
        QString expected;
    };
    const Case cases[] = {
        {"hardware button", reader(&scene), QAccessible::Name, scene.labelText(), rock},
        {"relabelled hardware button", reader(&zone), QAccessible::Name, zone.labelText(), den},
        {"panel capsule", reader(&capsule), QAccessible::Name, capsule.label(), rock},
        {"faceplate favourite", reader(strip.favouriteButtons()[0]), QAccessible::Name,
         strip.favouriteButtons()[0]->plainText(), rock},
        {"faceplate menu button's value", reader(&strip.moreButton()), QAccessible::Value, strip.moreButton().plainText(),
         den},
        {"menu entry", reader(&strip.moreMenu())->child(0), QAccessible::Name, den, den},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.reader) << c.what;
        EXPECT_EQ(c.shown, c.expected) << c.what;
        EXPECT_EQ(c.reader->text(c.text), c.expected) << c.what;
    }
    EXPECT_EQ(reader(&strip.moreButton())->text(QAccessible::Name), QStringLiteral("More inputs"));
}

// The "More" menu is the platform's, and so is everything in it: the chosen entry's checkmark
// takes the menu's own text colour, not the faceplate's light grey.
TEST(ChoiceStripMenu, TheCheckmarkUsesTheMenusPalette)
{
    ChoiceStrip::Look look;
    look.menuName = QStringLiteral("More inputs");
    look.favouriteLabel = [](const InputChoice &) { return FaceplateButtonLabel{}; };
    ChoiceStrip strip(look);
    const InputChoice chosen{QStringLiteral("AV 1"), QString(), QStringLiteral("av1"), QStringLiteral("AV 1"), true};
    strip.setChoices({}, {chosen}, QStringLiteral("AV 1"), true, QString());
    const QAction *entry = strip.moreMenu().actions().value(0);
    ASSERT_TRUE(entry && !entry->icon().isNull());
    const QImage mark = entry->icon().pixmap(16, 16).toImage();
    QColor ink;
    for (int y = 0; y < mark.height() && !ink.isValid(); ++y)
        for (int x = 0; x < mark.width() && !ink.isValid(); ++x)
            if (mark.pixelColor(x, y).alpha() == 255)
                ink = mark.pixelColor(x, y);
    ASSERT_TRUE(ink.isValid());
    EXPECT_EQ(ink.rgb(), strip.moreMenu().palette().color(QPalette::WindowText).rgb());
}

// Tooltips of outside text show it as written, and a screen reader hears the same plain text
// as the description, never the tooltip's markup ("&amp;", "&lt;b&gt;").
TEST(PlainToolTip, ScreenReadersHearPlainText)
{
    const struct {
        QString text;
        QString tooltip;
    } cases[] = {{QStringLiteral("Living Room & Kitchen"), QStringLiteral("Living Room & Kitchen")},
                 {QStringLiteral("<b>Den</b>"), QStringLiteral("<qt>&lt;b&gt;Den&lt;/b&gt;</qt>")},
                 {QString(), QString()}};
    for (const auto &c : cases) {
        HardwareButton button(QStringLiteral("x"));
        setPlainToolTip(button, c.text);
        EXPECT_EQ(button.toolTip(), c.tooltip) << c.text.toStdString();
        EXPECT_EQ(reader(&button)->text(QAccessible::Description), c.text) << c.text.toStdString();
    }
    // A widget that describes itself keeps its description.
    HardwareButton lamp(QStringLiteral("Extra Bass"));
    lamp.setAccessibleDescription(QStringLiteral("On"));
    setPlainToolTip(lamp, QStringLiteral("Bass & more"));
    EXPECT_EQ(reader(&lamp)->text(QAccessible::Description), QStringLiteral("On"));

    // A faceplate input named with markup-like text.
    ChoiceStrip::Look look;
    look.menuName = QStringLiteral("More inputs");
    look.favouriteLabel = [](const InputChoice &) { return FaceplateButtonLabel{}; };
    ChoiceStrip strip(look);
    const QString name = QStringLiteral("Living Room & Kitchen <TV>");
    strip.setChoices({InputChoice{name, QString(), QStringLiteral("hdmi1"), name}}, {}, QString(), false, QString());
    EXPECT_EQ(reader(strip.favouriteButtons()[0])->text(QAccessible::Description), name);
}

} // namespace
