// The tray panel as a widget: its volume slider works in decibels for a screen reader, held
// to the cap, the computer-audio row appears with its divider while there is a session or the
// zone is on AirPlay; zone names keep their buttons usable, and the panel stays on the screen.
#include "FaceplateTestSupport.h"

#include "automation/APIController.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "tests/support/Await.h"
#include "ui/Controls/ElidedComboBox.h"
#include "ui/Controls/ElidedLabel.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/Controls/PanelSlider.h"
#include "ui/Controls/ReadingOrder.h"
#include "ui/Tray/MacAudioMenuRow.h"
#include "ui/Tray/MenuBarExtra.h"
#include "ui/Tray/MenuBarView.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include "store/SettingsDomain.h"

#include <QSettings>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;
using tw::test::finishTurn;

TEST(MenuBarView, VolumeSliderSpeaksDecibelsAndTogglesFollowTheStore)
{
    FaceplateRig rig;
    QTemporaryDir dir;
    const auto defaults = openSettingsFile(dir.filePath(QStringLiteral("api.conf")));
    APIController api(rig.store(), *defaults);
    MenuBarView view(rig.store(), api);
    view.show(); // the panel follows the store while it is open

    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(&view.volumeSlider());
    ASSERT_TRUE(slider && slider->valueInterface());
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Volume"));
    EXPECT_EQ(slider->text(QAccessible::Description), QStringLiteral("-32.5 dB"));
    EXPECT_EQ(slider->valueInterface()->currentValue().toDouble(), -32.5);
    EXPECT_EQ(slider->valueInterface()->minimumValue().toDouble(), -80.5);
    EXPECT_EQ(slider->valueInterface()->maximumValue().toDouble(), -20.0);
    EXPECT_EQ(slider->valueInterface()->minimumStepSize().toDouble(), 0.5);
    slider->valueInterface()->setCurrentValue(-45.2); // onto the grid
    EXPECT_EQ(rig.store().volumeDB(), -45.0);
    finishTurn();
    EXPECT_EQ(slider->text(QAccessible::Description), QStringLiteral("-45.0 dB"));
    slider->valueInterface()->setCurrentValue(0.0); // above the cap: held to it
    EXPECT_EQ(rig.store().volumeDB(), -20.0);

    EXPECT_TRUE(view.powerButton().isChecked());
    view.powerButton().click();
    EXPECT_EQ(rig.store().currentStatus()->power, QStringLiteral("standby"));
    finishTurn();
    EXPECT_FALSE(view.powerButton().isChecked());

    EXPECT_TRUE(view.macAudioRow().isHidden());
    rig.editStatus([](ZoneStatus &z) {
        z.power = QStringLiteral("on");
        z.input = QStringLiteral("airplay");
    });
    finishTurn();
    EXPECT_FALSE(view.macAudioRow().isHidden());
    ASSERT_EQ(view.macAudioRow().buttons().size(), 1);
    EXPECT_EQ(view.macAudioRow().buttons()[0]->text(), QStringLiteral("Send Computer Audio"));
}

namespace {
struct PanelRig {
    FaceplateRig rig;
    QTemporaryDir dir;
    std::unique_ptr<SettingsFile> defaults{openSettingsFile(dir.filePath(QStringLiteral("api.conf")))};
    APIController api{rig.store(), *defaults, std::make_shared<InMemoryTokenStore>(QStringLiteral("t")),
                      std::make_shared<FileSceneStore>(dir.filePath(QStringLiteral("scenes.json")))};

    // Saved as the API saves them: the panel reloads its list from the store when it shows.
    void saveScenes(const QStringList &names)
    {
        for (const QString &name : names) {
            ReceiverScene s;
            s.name = name;
            s.input = QStringLiteral("Tuner");
            ASSERT_EQ(tw::test::await(api.saveScene(s)), std::nullopt) << name.toStdString();
        }
    }

    void nameZones(const QString &main, const QString &zone2)
    {
        NameText names = *rig.store().names();
        for (IDText &entry : *names.zoneList) {
            if (entry.id == QStringLiteral("main"))
                entry.text = main;
            else if (entry.id == QStringLiteral("zone2"))
                entry.text = zone2;
        }
        rig.store().setNames(names);
    }
};

ReceiverScene scene(const QString &name)
{
    ReceiverScene s;
    s.name = name;
    return s;
}

HardwareButton *buttonNamed(QWidget &root, const QString &name)
{
    for (HardwareButton *button : root.findChildren<HardwareButton *>())
        if (button->labelText() == name && button->isVisible())
            return button;
    return nullptr;
}

// Whether the widget lies wholly inside root's rectangle.
bool inside(const QWidget &widget, const QWidget &root)
{
    const QRect r(widget.mapTo(&root, QPoint(0, 0)), widget.size());
    return QRect(QPoint(0, 0), root.size()).contains(r);
}
} // namespace

// Ordinary and long zone names: the zone switch keeps room for its buttons (each at least its
// name's width or a fixed room, the name elided past that) and the title gives way, down to a
// few letters and the "…".
TEST(MenuBarView, ZoneSwitchKeepsRoomForItsNames)
{
    const struct {
        const char *main;
        const char *zone2;
    } cases[] = {{"Living Room", "Kitchen"},
                 {"Living Room and Dining Area by the Garden", "Kitchen, Pantry and Utility Room"}};
    for (const auto &c : cases) {
        PanelRig p;
        p.nameZones(QString::fromUtf8(c.main), QString::fromUtf8(c.zone2));
        MenuBarView view(p.rig.store(), p.api);
        view.resize(MenuBarView::kWidth, view.sizeHint().height());
        view.show();
        QApplication::processEvents();
        ASSERT_EQ(view.zoneButtons().size(), 2) << c.main;
        for (HardwareButton *button : view.zoneButtons()) {
            EXPECT_GE(button->width(), std::min(button->sizeHint().width(), 96)) << button->labelText().toStdString();
            EXPECT_TRUE(inside(*button, view)) << button->labelText().toStdString();
        }
        EXPECT_EQ(view.zoneButtons()[0]->accessibleName(), QString::fromUtf8(c.main));
        const ElidedLabel &title = view.titleLabel();
        const QString shown = title.shownText(title.contentsRect().width());
        EXPECT_TRUE(shown == title.text() || shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
        EXPECT_GE(shown.size(), 6) << shown.toStdString();
        EXPECT_LE(title.geometry().right(), view.zoneButtons()[0]->geometry().left());
    }
}

// The panel's symbols: Power and Mute with their symbols, scenes with "play.circle",
// and the input picker named "Input" with the chosen input as its value.
TEST(MenuBarView, SymbolsAndThePickersName)
{
    PanelRig p;
    p.api.setScenes({scene(QStringLiteral("Evening"))});
    MenuBarView view(p.rig.store(), p.api);
    EXPECT_EQ(view.powerButton().symbol(), QStringLiteral("power"));
    EXPECT_EQ(view.muteButton().symbol(), QStringLiteral("speaker.slash"));
    ASSERT_EQ(view.sceneButtons().size(), 1);
    EXPECT_EQ(view.sceneButtons()[0]->symbol(), QStringLiteral("play.circle"));
    QAccessibleInterface *picker = QAccessible::queryAccessibleInterface(&view.inputPicker());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->role(), QAccessible::ComboBox);
    EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Input"));
    EXPECT_EQ(picker->text(QAccessible::Value), view.inputPicker().currentText());
    EXPECT_FALSE(view.inputPicker().currentText().isEmpty());
}

namespace {
// The item of the picker's list that a screen reader finds selected, by its name.
QStringList selectedItems(QAccessibleInterface &picker)
{
    QStringList names;
    for (int i = 0; i < picker.childCount(); ++i) {
        QAccessibleInterface *list = picker.child(i);
        for (int j = 0; list && j < list->childCount(); ++j)
            if (QAccessibleInterface *item = list->child(j); item && item->state().selected)
                names.append(item->text(QAccessible::Name));
    }
    return names;
}
} // namespace

// Titled "Input", the picker still tells a screen reader which input is on, in what the
// desktop's bridge carries (Qt's carries no value text): its description, and the selected
// item of its list. Both follow the receiver.
// A scene that comes or goes adds or takes its own button: the other buttons stay as they are
// (focus, a screen reader's place), however many scenes there are.
TEST(MenuBarView, AChangedSceneListTouchesOnlyItsOwnButtons)
{
    PanelRig p;
    auto &file = dynamic_cast<FileSceneStore &>(*p.api.server().sceneStore());
    QList<ReceiverScene> scenes;
    for (int i = 0; i < 300; ++i)
        scenes << scene(QStringLiteral("Scene %1").arg(i, 3, 10, QLatin1Char('0')));
    file.write(scenes);
    MenuBarView view(p.rig.store(), p.api);
    view.show(); // lists the scenes as it shows
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.sceneButtons().size() == 300; }));
    const QList<HardwareButton *> before = view.sceneButtons();
    const QList<QPointer<HardwareButton>> watched(before.cbegin(), before.cend());

    file.saveNow(scene(QStringLiteral("Scene 149b")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.sceneButtons().size() == 301; }));
    QList<HardwareButton *> expected = before;
    expected.insert(150, view.sceneButtons()[150]);
    EXPECT_EQ(view.sceneButtons(), expected);
    EXPECT_EQ(view.sceneButtons()[150]->labelText(), QStringLiteral("Scene 149b"));
    EXPECT_FALSE(before.contains(view.sceneButtons()[150]));

    file.removeNow(QStringLiteral("Scene 010"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.sceneButtons().size() == 300; }));
    expected.removeAt(10);
    EXPECT_EQ(view.sceneButtons(), expected);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < watched.size(); ++i)
        EXPECT_EQ(watched[i].isNull(), i == 10) << i;
}

TEST(MenuBarView, TheInputPickerSaysWhichInputIsOn)
{
    PanelRig p;
    MenuBarView view(p.rig.store(), p.api);
    view.show();
    QAccessibleInterface *picker = QAccessible::queryAccessibleInterface(&view.inputPicker());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Input"));
    const QString first = view.inputPicker().currentText();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(picker->text(QAccessible::Description), first);
    EXPECT_EQ(selectedItems(*picker), QStringList{first});

    const FriendlyNames::Entry other = view.state().inputs.last();
    ASSERT_NE(other.name, first);
    p.rig.editStatus([&](ZoneStatus &z) { z.input = other.id; });
    finishTurn();
    EXPECT_EQ(picker->text(QAccessible::Description), other.name);
    EXPECT_EQ(selectedItems(*picker), QStringList{other.name});

    // An input the list does not hold: nothing is chosen, and nothing is said to be.
    p.rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("no_such_input"); });
    finishTurn();
    EXPECT_EQ(picker->text(QAccessible::Description), QString());
    EXPECT_TRUE(selectedItems(*picker).isEmpty());
}

// A long input name ends in "…" inside the picker, which keeps to the panel's width, instead
// of being cut at the picker's edge.
TEST(MenuBarView, ALongInputNameEndsInAnEllipsis)
{
    PanelRig p;
    const QString id = p.rig.store().currentStatus()->input.value();
    const QString longName = QStringLiteral("The Turntable in the Listening Room Downstairs");
    NameText names = *p.rig.store().names();
    for (IDText &entry : *names.inputList)
        if (entry.id == id)
            entry.text = longName;
    p.rig.store().setNames(names);
    MenuBarView view(p.rig.store(), p.api);
    view.resize(MenuBarView::kWidth, view.sizeHint().height());
    view.show();
    finishTurn();
    ElidedComboBox &picker = view.inputPicker();
    ASSERT_EQ(picker.currentText(), longName);
    const QRect box(picker.mapTo(&view, QPoint(0, 0)), picker.size());
    EXPECT_TRUE(view.rect().contains(box)) << "the picker stays inside the panel";
    const QString shown = picker.shownText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(longName.startsWith(shown.chopped(1))) << shown.toStdString();
    // On screen: the last letters before the arrow are the "…", with room to spare, not a
    // letter cut at the text's edge. Ink is what differs from the picker with nothing chosen.
    const QImage image = picker.grab().toImage();
    const int chosen = picker.currentIndex();
    picker.setCurrentIndex(-1);
    const QImage blank = picker.grab().toImage();
    picker.setCurrentIndex(chosen);
    QStyleOptionComboBox option;
    option.initFrom(&picker);
    const QRect field = picker.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &picker);
    const auto inked = [&](int x) {
        for (int y = field.top(); y <= field.bottom(); ++y) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = blank.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60)
                return true;
        }
        return false;
    };
    int last = -1;
    for (int x = field.left(); x <= field.right(); ++x)
        if (inked(x))
            last = x;
    ASSERT_GE(last, 0) << "no text drawn";
    EXPECT_LT(last, field.right() - 1) << "the text runs to the edge of its field";
}

// With 35 scenes the panel stays on the screen: the scene list scrolls, and the last rows
// ("Open Tonewick", "Settings…", "Quit") stay inside the panel. When the computer-audio row
// appears while it is open, the panel grows so no row covers another.
TEST(MenuBarExtra, ThePanelStaysOnTheScreenAndFollowsItsContent)
{
    PanelRig p;
    QStringList names;
    for (int i = 1; i <= 35; ++i)
        names.append(QStringLiteral("Scene %1").arg(i));
    p.saveScenes(names);
    MenuBarExtra extra(p.rig.store(), p.api);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    extra.openPanel(QRect(screen.right() - 20, screen.top(), 16, 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return extra.view().sceneButtons().size() == 35; }));
    QApplication::processEvents();
    QWidget &panel = extra.panel();
    EXPECT_LE(panel.height(), screen.height());
    EXPECT_TRUE(screen.contains(panel.geometry())) << panel.geometry().y() << " " << panel.height();
    for (const char *name : {"Open Tonewick", "Settings…", "Quit", "Power"}) {
        HardwareButton *button = buttonNamed(panel, QString::fromUtf8(name));
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(inside(*button, panel)) << name;
    }
    auto *scroller = extra.view().sceneButtons()[0]->parentWidget()->parentWidget()->parentWidget();
    auto *scroll = qobject_cast<QScrollArea *>(scroller);
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // Few scenes: the whole list shows, no scrolling.
    const int tall = panel.height();
    for (int i = 3; i <= 35; ++i)
        tw::test::await(p.api.deleteScene(QStringLiteral("Scene %1").arg(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return extra.view().sceneButtons().size() == 2; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.height() < tall; })) << "the panel shrinks";
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() == 0; }))
        << scroll->verticalScrollBar()->maximum();
    const int before = panel.height();
    p.rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("airplay"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.height() > before; })) << "the panel grows";
    EXPECT_FALSE(extra.view().macAudioRow().isHidden());
    // The panel takes its new height in steps (each row's layout in its own pass): the rows are
    // checked once it has settled.
    HardwareButton *quit = buttonNamed(panel, QStringLiteral("Quit"));
    ASSERT_TRUE(quit);
    const auto rowHoldsItsButtons = [&] {
        const QRect row(extra.view().macAudioRow().mapTo(&panel, QPoint(0, 0)), extra.view().macAudioRow().size());
        for (HardwareButton *button : extra.view().macAudioRow().buttons())
            if (!row.contains(QRect(button->mapTo(&panel, QPoint(0, 0)), button->size())))
                return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(rowHoldsItsButtons));
    EXPECT_TRUE(inside(*quit, panel));
}

// Tab goes through the panel as it reads: the zone switch in the header first (it came last
// before), then Power, Mute, the volume, the input, and the footer's Quit last; every stop named.
TEST(MenuBarView, TabFollowsThePanelTopToBottom)
{
    PanelRig p;
    MenuBarView view(p.rig.store(), p.api);
    view.resize(MenuBarView::kWidth, view.sizeHint().height());
    view.show();
    QApplication::processEvents();
    QStringList names;
    for (QWidget *stop : readingOrder(view)) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(stop);
        names.append(a ? a->text(QAccessible::Name) : QString());
    }
    ASSERT_GE(names.size(), 8) << names.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(names.contains(QString())) << names.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(names.mid(0, 6), (QStringList{QStringLiteral("Den"), QStringLiteral("Patio"), QStringLiteral("Power"),
                                            QStringLiteral("Mute"), QStringLiteral("Volume"), QStringLiteral("Input")}))
        << names.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(names.last(), QStringLiteral("Quit"));
}
