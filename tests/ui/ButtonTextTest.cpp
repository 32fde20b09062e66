// Names from outside (receivers, zones, inputs, scenes) on buttons and menu entries: each kind
// shows an ampersand as it is, and a screen reader reads exactly what is shown.
#include "tests/support/QtPrinters.h"
#include "ui/Faceplate/ChoiceStrip.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/NowPlaying/NowPlayingButtons.h"

#include <QAccessible>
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
    strip.setChoices({favourite}, {entry}, den, true);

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

} // namespace
