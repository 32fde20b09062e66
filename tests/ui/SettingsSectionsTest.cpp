// The settings window's sections over real parts: the receiver section over a scripted
// discovery, the maximum-volume stepper over the settings, and the scenes section with its
// save-scene sheet over a scene file in a temporary folder and a store on the fake receiver,
// following what callers of the real local API change.
#include "automation/APIController.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/CurlClient.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScreenReader.h"
#include "ui/Settings/SaveSceneModel.h"
#include "ui/Settings/SaveSceneSheet.h"
#include "ui/Settings/SceneText.h"
#include "ui/Settings/ScenesSettingsSection.h"
#include "ui/Settings/MaxVolumeStepper.h"
#include "ui/Settings/ReceiverDiscoverySection.h"
#include "ui/Settings/SettingsForm.h"
#include "ui/Settings/SetupSheet.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace tw;
using namespace tw::test;

namespace {

// ---- Receiver section ----

struct DiscoveryRig {
    StoreRig rig;
    ReceiverStore &store;
    ReceiverDiscoverySection section;

    // The comma expression fixes the order: the search results and the saved host go in first and
    // make() runs last, so the store is built with both in place. The members are also declared in
    // the order they need each other, rig, store, section. Without savedHost the host is set to an
    // empty string.
    explicit DiscoveryRig(QList<DiscoveredReceiver> found, QString savedHost = {})
        : store((rig.discovery->results = std::move(found), rig.settings.settings.setHost(savedHost), rig.make())),
          section(store)
    {
        section.show();
    }
    // The tests only compare this pointer, before and after an action: a different one means the
    // store put a new transport in place, the same one means it kept the old.
    const ReceiverTransport *transport() const { return store.transport().get(); }
    // Waits for the end of the scan and for a message together, so callers can check the result
    // straight afterwards.
    void find()
    {
        section.findButton().click();
        EXPECT_TRUE(waitUntil([&] { return !store.isScanning() && store.discoveryMessage().has_value(); }));
    }
};

TEST(ReceiverDiscoverySection, TheOnlyReceiverFoundIsSelectedAndConnected)
{
    // Nothing here waits for an answer from this address. The checks concern the stored host, the
    // texts and the change of transport.
    DiscoveryRig r({discovered(QStringLiteral("Den"), QStringLiteral("127.0.0.1:9"), QStringLiteral("den"))});
    const ReceiverTransport *before = r.transport();
    r.find();
    EXPECT_EQ(r.store.settings().host(), QStringLiteral("127.0.0.1:9"));
    EXPECT_EQ(r.section.messageLabel().text(), QStringLiteral("Selected Den."));
    EXPECT_EQ(r.section.addressField().text(), QStringLiteral("127.0.0.1:9"));
    EXPECT_NE(r.transport(), before) << "the search that chose a receiver connects to it";
    // The rows are waited for separately, as find() waits for the scan and its message but not for
    // them. The assertion also guards the indexing below.
    ASSERT_TRUE(waitUntil([&] { return r.section.receiverButtons().size() == 1; }));
    EXPECT_TRUE(r.section.receiverButtons()[0]->isChecked());
    EXPECT_EQ(r.section.receiverButtons()[0]->accessibleName(), QStringLiteral("Select Den \u00b7 RX-A2A \u00b7 127.0.0.1:9"));
}

// "Connect" without an address is disabled and says why to a screen reader.
TEST(ReceiverDiscoverySection, ConnectWithoutAnAddressSaysWhy)
{
    DiscoveryRig d({});
    QPushButton &connect = d.section.connectButton();
    const QString reason = QStringLiteral("Enter the receiver\u2019s IP address to connect.");
    // The last case returns from a usable address to an empty field, so the button has to be
    // disabled again and the reason has to come back. Three spaces count as no address.
    const struct {
        const char *typed;
        bool enabled;
        QString description;
    } cases[] = {{"", false, reason}, {"   ", false, reason}, {"192.168.77.20", true, QString()}, {"", false, reason}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The field is cleared before each case because keyClicks adds to what is there. For the
        // empty strings this clear is the whole input.
        d.section.addressField().clear();
        QTest::keyClicks(&d.section.addressField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(connect.isEnabled(), c.enabled);
        // The description is read through the accessibility interface, as a screen reader gets it.
        // The line after checks that the free function gives the same reason, with no reason at
        // all standing for an empty description.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&connect)->text(QAccessible::Description), c.description);
        EXPECT_EQ(connectUnavailableReason(d.section.addressField().text()).value_or(QString()), c.description);
    }
}

TEST(ReceiverDiscoverySection, TwoFoundWaitForTheUsersChoice)
{
    DiscoveryRig r({discovered(QStringLiteral("Den"), QStringLiteral("127.0.0.1:9"), QStringLiteral("den")),
                    discovered(QStringLiteral("Living & Co"), QStringLiteral("127.0.0.1:10"), QStringLiteral("living"))});
    const ReceiverTransport *before = r.transport();
    r.find();
    ASSERT_EQ(r.section.receiverButtons().size(), 2);
    // With two results the section asks for a choice: the host stays empty and the transport stays
    // the same object until a row is clicked.
    EXPECT_EQ(r.section.messageLabel().text(), QStringLiteral("Choose a receiver below."));
    EXPECT_TRUE(r.store.settings().host().isEmpty());
    EXPECT_EQ(r.transport(), before);
    QPushButton *living = r.section.receiverButtons()[1];
    // A single ampersand in a button's text marks a shortcut letter in Qt, so the one in the name
    // has to be doubled to be shown.
    EXPECT_EQ(living->text(), QStringLiteral("Living && Co \u00b7 RX-A2A \u00b7 127.0.0.1:10"));
    EXPECT_FALSE(living->isChecked());

    living->click();
    EXPECT_EQ(r.store.settings().host(), QStringLiteral("127.0.0.1:10"));
    EXPECT_EQ(r.store.settings().deviceID(), QStringLiteral("living"));
    EXPECT_NE(r.transport(), before);
    // The rows are fetched from the section again, so these checks do not depend on the earlier
    // pointer surviving the choice.
    ASSERT_EQ(r.section.receiverButtons().size(), 2);
    EXPECT_TRUE(r.section.receiverButtons()[1]->isChecked());
    EXPECT_FALSE(r.section.receiverButtons()[0]->isChecked());

    // A screen reader's toggle (its one action on a checkable row) chooses like a click, and
    // keeps the chosen row chosen.
    for (const char *pass : {"the other row", "the chosen row"}) {
        // The first pass moves the choice from the second row to this one. The second pass toggles
        // a row that is already checked, which a plain toggle would uncheck.
        screenReaderToggle(*r.section.receiverButtons()[0]);
        EXPECT_EQ(r.store.settings().deviceID(), QStringLiteral("den")) << pass;
        EXPECT_EQ(r.store.settings().host(), QStringLiteral("127.0.0.1:9")) << pass;
        ASSERT_EQ(r.section.receiverButtons().size(), 2);
        EXPECT_TRUE(r.section.receiverButtons()[0]->isChecked()) << pass;
        EXPECT_FALSE(r.section.receiverButtons()[1]->isChecked()) << pass;
    }
}

TEST(ReceiverDiscoverySection, ASavedAddressNeverReconnectsByItself)
{
    // The saved address differs from the one found, so taking over the result would show in the
    // host, the transport and the checked row. The receiver is still listed.
    DiscoveryRig r({discovered(QStringLiteral("Den"), QStringLiteral("127.0.0.1:9"), QStringLiteral("den"))},
                   QStringLiteral("127.0.0.1:11"));
    EXPECT_EQ(r.section.addressField().text(), QStringLiteral("127.0.0.1:11"));
    const ReceiverTransport *before = r.transport();
    r.find();
    EXPECT_EQ(r.section.receiverButtons().size(), 1);
    EXPECT_EQ(r.store.settings().host(), QStringLiteral("127.0.0.1:11"));
    EXPECT_EQ(r.transport(), before);
    EXPECT_FALSE(r.section.receiverButtons()[0]->isChecked());
}

// ---- Maximum volume ----

TEST(MaxVolumeStepper, StepsHalfDecibelsInsideItsRange)
{
    // A step adds half a decibel and the sum is held to -80.0 to 16.5: 16.0 plus three steps would
    // be 17.5 and gives 16.5, -79.5 less four steps would be -81.5 and gives -80.0. Stepping does
    // not snap to the grid: -20.26 goes to -19.76.
    const struct {
        double from;
        int steps;
        double to;
    } cases[] = {{-20.0, 1, -19.5}, {-20.0, -1, -20.5}, {16.5, 1, 16.5}, {16.0, 3, 16.5},
                 {-80.0, -1, -80.0}, {-79.5, -4, -80.0}, {-20.26, 1, -19.76}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(steppedMaxVolume(c.from, c.steps), c.to) << c.from << " " << c.steps;

    MaxVolumeStepper stepper;
    stepper.setValue(-20.0);
    EXPECT_EQ(stepper.text(), QStringLiteral("-20.0 dB"));
    stepper.stepUp();
    EXPECT_EQ(stepper.text(), QStringLiteral("-19.5 dB"));
    // Typing is not a way in.
    QTest::keyClicks(&stepper, QStringLiteral("5"));
    EXPECT_EQ(stepper.value(), -19.5);
    // The arrow keys still work although digits are ignored: one step down from -19.5 gives -20.0.
    QTest::keyClick(&stepper, Qt::Key_Down);
    EXPECT_EQ(stepper.value(), -20.0);

    // A screen reader reads and sets it as a value.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&stepper);
    ASSERT_TRUE(a && a->valueInterface());
    EXPECT_EQ(a->role(), QAccessible::SpinBox);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Maximum volume"));
    EXPECT_EQ(a->valueInterface()->currentValue().toDouble(), -20.0);
    EXPECT_EQ(a->valueInterface()->minimumValue().toDouble(), -80.0);
    EXPECT_EQ(a->valueInterface()->maximumValue().toDouble(), 16.5);
    // The value set through the interface has to reach the stepper itself, not just what the
    // interface reports.
    a->valueInterface()->setCurrentValue(-35.0);
    EXPECT_EQ(stepper.value(), -35.0);
}

// A screen reader steps half a decibel like the arrows, and a value it sets lands on the
// half-decibel grid inside the range (the bridge reads the step, or it would take a tenth of
// the range).
TEST(MaxVolumeStepper, AScreenReaderStaysOnTheGridInsideTheRange)
{
    MaxVolumeStepper stepper;
    stepper.setValue(-19.5);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&stepper);
    ASSERT_TRUE(a && a->valueInterface() && a->actionInterface());
    EXPECT_EQ(a->valueInterface()->minimumStepSize().toDouble(), 0.5);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("-19.5 dB"));
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(stepper.value(), -19.0);
    // Two decreases in a row, from -19.0 over -19.5 to -20.0, show that each action takes exactly
    // one step.
    a->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    a->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(stepper.value(), -20.0);

    // The stored value is the nearest half decibel inside the range. Doubled, -45.26 is -90.52,
    // which rounds to -91 and gives -45.5, while -45.24 is -90.48, which rounds to -90 and gives
    // -45.0. Infinity ends at the upper limit. The last case leaves -12.0 for the two refusals
    // after the loop.
    const struct {
        double proposed;
        double stored;
    } cases[] = {{30.0, 16.5}, {-100.0, -80.0}, {-45.26, -45.5}, {-45.24, -45.0}, {16.4, 16.5},
                 {-80.2, -80.0}, {std::numeric_limits<double>::infinity(), 16.5}, {-12.0, -12.0}};
    for (const auto &c : cases) {
        a->valueInterface()->setCurrentValue(c.proposed);
        EXPECT_EQ(stepper.value(), c.stored) << c.proposed;
    }
    // NaN compares false with both limits, so a plain range check would not catch it. It needs a
    // refusal of its own.
    a->valueInterface()->setCurrentValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(stepper.value(), -12.0) << "not a number changes nothing";
    // A QVariant holding this text converts to 0.0, which lies inside the range, so without a
    // check that the conversion worked the cap would jump to 0 dB.
    a->valueInterface()->setCurrentValue(QStringLiteral("loud"));
    EXPECT_EQ(stepper.value(), -12.0);
}

// The wheel over the stepper scrolls the form it sits in; the cap stays.
TEST(MaxVolumeStepper, TheWheelScrollsTheFormInstead)
{
    QScrollArea form;
    // The scroll area takes ownership of the content widget, and the layout makes the stepper a
    // child of it, so the plain news are freed with the form.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *stepper = new MaxVolumeStepper;
    column->addWidget(stepper);
    // The spacing makes the content far taller than the 200 pixels of the form, otherwise there
    // would be nothing to scroll.
    column->addSpacing(2000);
    form.setWidget(content);
    form.setWidgetResizable(true);
    form.resize(300, 200);
    form.show();
    stepper->setValue(-20.0);
    // The focus event is sent directly, so the test does not depend on its window being active.
    // Tab is the reason for which a Qt spin box selects its whole text, which the last check rules
    // out here.
    QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(stepper, &tabbedIn);
    for (int notch = 0; notch < 8; ++notch) {
        QWheelEvent wheel(QPointF(10, 10), stepper->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(stepper, &wheel);
        // Left unaccepted, a wheel from the mouse goes on to the form around it.
        EXPECT_FALSE(wheel.isAccepted());
        // An event sent by the test is handed to the viewport explicitly, in place of the step
        // from the stepper to the form.
        QApplication::sendEvent(form.viewport(), &wheel);
    }
    EXPECT_EQ(stepper->value(), -20.0);
    EXPECT_GT(form.verticalScrollBar()->value(), 0) << "the form scrolled";
    EXPECT_FALSE(stepper->findChild<QLineEdit *>()->hasSelectedText()) << "focus shows no selection in the read-only text";
}

// ---- Secondary text ----

// Footnotes, the API help, scene summaries: fainter than the form's text and still 4.5:1
// against its background, on a light form (where the disabled text colour gave 1.57:1) and a
// dark one.
TEST(SettingsForm, SecondaryTextIsReadable)
{
    // Each disabled colour would fail the 4.5:1 limit on its own window colour, with about 3.1:1
    // on the dark form and 1.2:1 on the grey one, so a footnote that fell back to it would be
    // noticed in each case.
    const struct {
        const char *form;
        QColor text;
        QColor window;
        QColor disabledText;
    } cases[] = {{"light", QColor(0, 0, 0), QColor(0xef, 0xef, 0xef), QColor(0xbe, 0xbe, 0xbe)},
                 {"dark", QColor(0xff, 0xff, 0xff), QColor(0x35, 0x35, 0x35), QColor(0x7f, 0x7f, 0x7f)},
                 {"grey", QColor(0x30, 0x30, 0x30), QColor(0xd0, 0xd0, 0xd0), QColor(0xc0, 0xc0, 0xc0)}};
    for (const auto &c : cases) {
        QWidget form;
        QPalette palette = form.palette();
        palette.setColor(QPalette::WindowText, c.text);
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, c.disabledText);
        form.setPalette(palette);
        // The label is made after the form has its palette, so its colour is worked out from the
        // colours of this case.
        QLabel *footnote = footnoteLabel(&form);
        const QColor shown = footnote->palette().color(QPalette::WindowText);
        EXPECT_GE(contrastRatio(shown, c.window), 4.5) << c.form;
        EXPECT_LT(contrastRatio(shown, c.window), contrastRatio(c.text, c.window)) << c.form << ": fainter than text";
    }
    // The loop measures with contrastRatio itself, so the function is checked against known
    // values: black on white is 1.05 / 0.05 = 21, and the grey on white lies just below the 4.5
    // limit.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-6);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
}

// ---- Scenes ----

TEST(SceneText, SummariesAndRows)
{
    using ReceiverAPI::PowerState;
    using ReceiverAPI::Zone;
    // Each scene gets the same name and only the fields that its edit sets. The name does not
    // appear in the expected summaries, and a scene with nothing set gives an empty one.
    const auto scene = [](auto edit) {
        ReceiverScene s;
        s.name = QStringLiteral("x");
        edit(s);
        return s;
    };
    const struct {
        ReceiverScene scene;
        const char *summary;
    } cases[] = {
        {scene([](ReceiverScene &s) {
             s.zone = Zone::main;
             s.power = PowerState::on;
             s.input = QStringLiteral("HDMI 1");
             // Volumes are shown on the half-decibel grid with ties going away from zero: -35.25
             // doubled is -70.5, which becomes -71 and so -35.5.
             s.volumeDb = -35.25;
         }),
         "Main \u00b7 On \u00b7 HDMI 1 \u00b7 -35.5 dB"},
        {scene([](ReceiverScene &s) {
             s.zone = Zone::zone2;
             // Tone levels carry their own label, and a plus sign when positive, unlike the
             // volume, which is recognised by its unit.
             s.bass = 2;
             s.treble = -1.5;
         }),
         "Zone 2 \u00b7 bass +2.0 \u00b7 treble -1.5"},
        {scene([](ReceiverScene &s) { s.bass = 0; }), "bass 0.0"},
        {scene([](ReceiverScene &s) {
             s.power = PowerState::standby;
             s.soundMode = QStringLiteral("Straight");
             // 0.24 rounds to 0.0 on the half-decibel grid but keeps the plus sign of the value
             // before rounding. An exact zero, like the bass in the case before, has no sign.
             s.sub = 0.24;
         }),
         "Standby \u00b7 Straight \u00b7 sub +0.0"},
        {scene([](ReceiverScene &) {}), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sceneSummary(c.scene), QString::fromUtf8(c.summary));

    ReceiverStatus status;
    status.power = PowerState::on;
    status.input = QStringLiteral("HDMI 1");
    status.soundMode = QStringLiteral("Straight");
    status.volumeDb = -40;
    status.bass = 0;
    // Fields that the status leaves unset get no entry, while a bass of 0 counts as set. Here the
    // tone level has a unit, unlike in the summary.
    const QList<SceneField> expected{{"power", "Power", "On"},
                                     {"input", "Input", "HDMI 1"},
                                     {"soundMode", "Sound mode", "Straight"},
                                     {"volumeDb", "Volume", "-40.0 dB"},
                                     {"bass", "Bass", "0.0 dB"}};
    EXPECT_EQ(sceneFields(status), expected);
}

// The scene file, counting how often the whole list is read.
class ListCountingSceneStore : public FileSceneStore {
public:
    using FileSceneStore::FileSceneStore;
    int lists = 0;
    // This is a plain function that passes on the base class's task, so the count rises at the
    // moment of the call, whether or not the task has finished.
    QCoro::Task<QList<ReceiverScene>> list() override
    {
        ++lists;
        return FileSceneStore::list();
    }
};

// Runs the section against a store connected to a fake receiver and a scene file in a temporary
// folder. Members are declared in the order they depend on each other, so destruction goes the
// other way: the section first, then the controller, the files and the folder, and the store's rig
// last.
class ScenesSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so no test goes on without a
        // connected store.
        ASSERT_TRUE(real.listening);
        await(store.start());
        ASSERT_TRUE(store.connection().isConnected());
        section.show();
    }

    // Opens the sheet and waits for the zone's settings.
    SaveSceneSheet &openSheet()
    {
        section.saveButton().click();
        SaveSceneSheet *sheet = section.sheet();
        // An ASSERT needs a function without a return value, hence EXPECT. On failure the model's
        // own error is printed. The returned reference is good only while the section keeps this
        // sheet.
        EXPECT_TRUE(sheet && waitUntil([&] { return sheet->model().current().has_value(); }))
            << (sheet ? sheet->model().error().value_or(QString()).toStdString() : "no sheet");
        return *sheet;
    }
    // Finds a box by the label a screen reader gets. The result is null when the zone offers no
    // such field.
    QCheckBox *box(SaveSceneSheet &sheet, const QString &label)
    {
        for (QCheckBox *b : sheet.fieldBoxes())
            if (b->accessibleName() == label)
                return b;
        return nullptr;
    }
    // Selecting everything first makes the typed name replace what is in the field. The click only
    // sets the save going: callers wait for the sheet to disappear or for its error text.
    void save(SaveSceneSheet &sheet, const QString &name)
    {
        sheet.nameField().setFocus();
        sheet.nameField().selectAll();
        QTest::keyClicks(&sheet.nameField(), name);
        ASSERT_TRUE(sheet.saveButton().isEnabled());
        sheet.saveButton().click();
    }
    QStringList rowTexts() const
    {
        QStringList texts;
        for (QWidget *row : section.sceneRows()) {
            // Relies on each row holding at least two labels, the name first and the summary
            // second.
            const auto labels = row->findChildren<QLabel *>();
            texts << labels[0]->text() + QStringLiteral(" | ") + labels[1]->text();
        }
        return texts;
    }
    QString message() const { return api.sceneMessage().value_or(QString()); }

    struct FixtureReceiver {
        FakeReceiver fake{fixturesFolder()};
        StoreRig rig;
        // The host can only be read once the fake is listening. The comma turns the setter into
        // true, and if listen() fails the short circuit skips the setter and leaves this false,
        // which SetUp checks.
        bool listening = (fake.listen() && (rig.settings.settings.setHost(fake.host()), true));
    } real;
    // Must come after the member above, whose initialiser puts the fake's host into the settings
    // that the store is made from.
    ReceiverStore &store = real.rig.make();
    QTemporaryDir dir;
    std::unique_ptr<SettingsFile> defaults{openSettingsFile(dir.path() + QStringLiteral("/Tonewick.conf"))};
    // The fixture shares ownership with the controller so that tests can count the reads and also
    // change the file directly, without going through the API.
    std::shared_ptr<ListCountingSceneStore> scenes =
        std::make_shared<ListCountingSceneStore>(dir.path() + QStringLiteral("/scenes.json"));
    // The token given here is the one the HTTP requests in these tests have to present.
    APIController api{store, *defaults, std::make_shared<InMemoryTokenStore>(QStringLiteral("t")), scenes};
    ScenesSettingsSection section{api};
};

TEST_F(ScenesSection, SaveReplaceRunAndDelete)
{
    // isVisibleTo asks whether the label would show if the section were shown, so the answer does
    // not depend on the window system.
    EXPECT_TRUE(section.emptyLabel().isVisibleTo(&section));
    EXPECT_FALSE(section.messageLabel().isVisibleTo(&section));
    // The fixture's main zone starts in standby, and a standby scene may not hold other settings.
    // The boxes ticked by default would make the first save fail, so the receiver has to be on,
    // and the command logged, before the sheet opens.
    store.togglePower();
    ASSERT_TRUE(waitUntil([&] { return commandLog(real.fake, false).contains(QStringLiteral("main/setPower?power=on")); }));

    SaveSceneSheet &sheet = openSheet();
    EXPECT_TRUE(sheet.isModal() && sheet.windowModality() == Qt::WindowModal);
    ASSERT_GE(sheet.fieldBoxes().size(), 3);
    EXPECT_EQ(sheet.fieldBoxes()[0]->accessibleName(), QStringLiteral("Power"));
    EXPECT_EQ(sheet.fieldBoxes()[0]->accessibleDescription(), QStringLiteral("On"));
    // These four fields start ticked when the zone offers them. Any further field has to start
    // unticked.
    for (QCheckBox *b : sheet.fieldBoxes()) {
        const bool byDefault = QStringList{"Power", "Input", "Sound mode", "Volume"}.contains(b->accessibleName());
        EXPECT_EQ(b->isChecked(), byDefault) << b->accessibleName().toStdString();
    }
    EXPECT_FALSE(sheet.saveButton().isEnabled()) << "no name yet";
    QTest::keyClicks(&sheet.nameField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet.saveButton().isEnabled()) << "a name of only spaces";
    // The three spaces typed before are selected and replaced. The message and the row then show
    // the name without the blanks around it.
    save(sheet, QStringLiteral("  Evening\t"));
    // Once the section has dropped its sheet the reference to it must not be used again, which is
    // why the second save opens a new one.
    ASSERT_TRUE(waitUntil([&] { return section.sheet() == nullptr; }));
    EXPECT_EQ(message(), QStringLiteral("Saved Evening."));
    ASSERT_EQ(section.sceneRows().size(), 1);
    EXPECT_TRUE(rowTexts()[0].startsWith(QStringLiteral("Evening | Main \u00b7 On \u00b7 "))) << rowTexts()[0].toStdString();
    EXPECT_TRUE(rowTexts()[0].endsWith(QStringLiteral(" dB")));
    EXPECT_FALSE(section.emptyLabel().isVisibleTo(&section));

    // The same name again replaces the scene.
    SaveSceneSheet &again = openSheet();
    // Volume starts ticked, so this click leaves it out. The old scene's volume must then be gone
    // from the row, which shows that the scene is replaced as a whole and not merged.
    box(again, QStringLiteral("Volume"))->click();
    save(again, QStringLiteral("Evening"));
    ASSERT_TRUE(waitUntil([&] { return section.sheet() == nullptr; }));
    ASSERT_EQ(section.sceneRows().size(), 1);
    EXPECT_FALSE(rowTexts()[0].endsWith(QStringLiteral(" dB")));

    QPushButton *run = section.sceneRows()[0]->findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(run && run->text() == QStringLiteral("Run"));
    EXPECT_EQ(run->accessibleName(), QStringLiteral("Run Evening")) << "a screen reader tells the rows' buttons apart";
    run->click();
    // What follows the name depends on the outcome of the run, so only the beginning and the full
    // stop are checked.
    ASSERT_TRUE(waitUntil([&] { return message().startsWith(QStringLiteral("Ran Evening: ")); })) << message().toStdString();
    EXPECT_TRUE(message().endsWith(QLatin1Char('.')));

    const auto buttons = section.sceneRows()[0]->findChildren<QPushButton *>();
    QPushButton *trash = buttons.last();
    EXPECT_EQ(trash->accessibleName(), QStringLiteral("Delete Evening"));
    trash->click();
    ASSERT_TRUE(waitUntil([&] { return section.sceneRows().isEmpty(); }));
    // Asked of the controller directly, as message() would turn both no message and an empty one
    // into the same string.
    EXPECT_EQ(api.sceneMessage(), std::nullopt);
    EXPECT_TRUE(section.emptyLabel().isVisibleTo(&section));
}

TEST_F(ScenesSection, FollowsScenesSavedAndDeletedThroughTheAPI)
{
    ReceiverAPIConfiguration configuration = api.configuration();
    // Port 0 lets the system pick a free port. startNow() returns the one in use, which goes into
    // the address, so the configuration has to be set before it.
    configuration.port = 0;
    api.server().setConfiguration(configuration);
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/v1/scenes").arg(api.server().startNow());
    const QString token = QStringLiteral("t");
    ASSERT_TRUE(section.sceneRows().isEmpty());

    ASSERT_EQ(curlRequest(QStringLiteral("POST"), url, token, R"({"name":"Dusk","power":"on"})").status, 201);
    // The answer to the request may arrive before the section has caught up, so the row is waited
    // for. Its summary names no zone because the request gave none.
    ASSERT_TRUE(waitUntil([&] { return section.sceneRows().size() == 1; }));
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("Dusk | On")});
    EXPECT_FALSE(section.emptyLabel().isVisibleTo(&section));

    // The path has the name in lower case and still finds the scene saved as Dusk.
    ASSERT_EQ(curlRequest(QStringLiteral("DELETE"), url + QStringLiteral("/dusk"), token).status, 204);
    ASSERT_TRUE(waitUntil([&] { return section.sceneRows().isEmpty(); }));
    EXPECT_TRUE(section.emptyLabel().isVisibleTo(&section));

    // A burst, while the main thread waits: the list is read once, when its turn comes.
    const int listsBefore = scenes->lists;
    QList<HttpCall> burst;
    for (const char *name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
        burst << HttpCall{QStringLiteral("POST"), url, QByteArray(R"({"name":")") + name + R"(","power":"on"})"};
    ASSERT_EQ(curlBurst(burst, token), QList<int>(burst.size(), 201));
    EXPECT_EQ(scenes->lists, listsBefore) << "the list waits for the main thread";
    ASSERT_TRUE(waitUntil([&] { return section.sceneRows().size() == 5; }));
    // Five saves, one more read: the reload that was pending when the main thread came free covers
    // them all.
    EXPECT_EQ(scenes->lists, listsBefore + 1);
    EXPECT_EQ(rowTexts().last(), QStringLiteral("Echo | On"));

    // A save the checks refuse and a delete of nothing leave the store alone: no reload.
    const QList<HttpCall> unchanged{{QStringLiteral("POST"), url, R"({"name":"Empty"})"},
                                    {QStringLiteral("DELETE"), url + QStringLiteral("/nowhere"), {}}};
    ASSERT_EQ(curlBurst(unchanged, token), (QList<int>{400, 404}));
    // Gives a reload that was wrongly queued the chance to run, otherwise the unchanged count
    // would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(scenes->lists, listsBefore + 1);
}

// A change to a long list touches only its own row: a new scene adds one, a scene stored anew
// refills its texts, a deleted one takes its row; every other row stays the widget it was
// (focus and a screen reader's place stay, and the work does not grow with the list).
TEST_F(ScenesSection, AChangedSceneTouchesOnlyItsOwnRow)
{
    QList<ReceiverScene> stored;
    for (int i = 0; i < 200; ++i) {
        ReceiverScene scene;
        // Padding to three digits makes the order by name the same as the order by number, so
        // scene i is expected in row i.
        scene.name = QStringLiteral("Scene %1").arg(i, 3, 10, QLatin1Char('0'));
        scene.power = ReceiverAPI::PowerState::on;
        stored << scene;
    }
    scenes->write(stored);
    ASSERT_TRUE(waitUntil([&] { return section.sceneRows().size() == 200; }));
    QList<QWidget *> expected = section.sceneRows();
    // A QPointer becomes null when its widget is destroyed, so the end of the test can tell which
    // of the first 200 rows were really deleted.
    const QList<QPointer<QWidget>> watched(expected.cbegin(), expected.cend());

    ReceiverScene added;
    added.name = QStringLiteral("Scene 099b");
    added.power = ReceiverAPI::PowerState::on;
    scenes->saveNow(added);
    ASSERT_TRUE(waitUntil([&] { return section.sceneRows().size() == 201; }));
    // Scenes 000 to 099 fill rows 0 to 99, so 099b belongs in row 100 and the former row 100 moves
    // to 101. The new widget is taken from the section itself: the comparison then proves that the
    // other 200 are unchanged, and the last check of this step that the new one is not a reused
    // row.
    expected.insert(100, section.sceneRows()[100]);
    EXPECT_EQ(section.sceneRows(), expected);
    EXPECT_EQ(rowTexts()[100], QStringLiteral("Scene 099b | On"));
    EXPECT_FALSE(watched.contains(section.sceneRows()[100]));

    // Saving under an existing name replaces that scene. The text of row 5 has to change while the
    // list of widgets stays identical.
    ReceiverScene changed = stored[5];
    changed.volumeDb = -30;
    scenes->saveNow(changed);
    ASSERT_TRUE(waitUntil([&] { return rowTexts()[5] == QStringLiteral("Scene 005 | On \u00b7 -30.0 dB"); }))
        << rowTexts()[5].toStdString();
    EXPECT_EQ(section.sceneRows(), expected);

    scenes->removeNow(QStringLiteral("Scene 010"));
    ASSERT_TRUE(waitUntil([&] { return section.sceneRows().size() == 200; }));
    // Index 10 still fits scene 010, because the row inserted earlier comes after it.
    expected.removeAt(10);
    EXPECT_EQ(section.sceneRows(), expected);
    // Widgets released with deleteLater() are destroyed only when this event is delivered, so it
    // is forced here before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < watched.size(); ++i)
        EXPECT_EQ(watched[i].isNull(), i == 10) << i;
}

// Saves that keep coming, one a turn: the list is read at once for the first, then once per
// reload spacing for all that came meanwhile, not once a save.
TEST_F(ScenesSection, SavesThatKeepComingAreListedOncePerSpacing)
{
    // The section's own first read has to be over before the count is taken, or it would be
    // mistaken for one caused by the saves.
    ASSERT_TRUE(waitUntil([&] { return scenes->lists > 0; })) << "the section's first list";
    const int listsBefore = scenes->lists;
    // An hour is far longer than the test runs, so a second read cannot come merely because the
    // spacing has passed.
    api.setSceneReloadSpacing(std::chrono::hours(1));
    for (int i = 0; i < 20; ++i) {
        ReceiverScene scene;
        scene.name = QStringLiteral("Scene %1").arg(i, 2, 10, QLatin1Char('0'));
        scene.power = ReceiverAPI::PowerState::on;
        tw::test::await(scenes->save(scene));
    }
    ASSERT_TRUE(waitUntil([&] { return !section.sceneRows().isEmpty(); }));
    // The pause gives a surplus read time to happen before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(scenes->lists, listsBefore + 1) << "the first save is listed at once, the others wait";
    EXPECT_EQ(section.sceneRows().size(), 1);

    // No save follows this line, so the remaining 19 scenes can only appear through the reload
    // still waiting, which the shorter spacing lets go. One read brings them all.
    api.setSceneReloadSpacing(std::chrono::milliseconds(0));
    ASSERT_TRUE(waitUntil([&] { return section.sceneRows().size() == 20; }));
    EXPECT_EQ(scenes->lists, listsBefore + 2);
}

TEST_F(ScenesSection, StandbyRefusesOtherSettings)
{
    // The fixture receiver's main zone is in standby.
    SaveSceneSheet &sheet = openSheet();
    EXPECT_EQ(sheet.fieldBoxes()[0]->accessibleDescription(), QStringLiteral("Standby"));
    // Saves with the default ticks, so the scene would hold standby together with other settings,
    // which is what gets refused.
    save(sheet, QStringLiteral("Night"));
    const QString refusal = QStringLiteral("A scene that puts the receiver in standby can't change other settings.");
    ASSERT_TRUE(waitUntil([&] { return sheet.errorLabel().text() == refusal; })) << sheet.errorLabel().text().toStdString();
    EXPECT_TRUE(sheet.errorLabel().isVisibleTo(&sheet));
    EXPECT_EQ(section.sheet(), &sheet) << "the sheet stays open";

    // These boxes start ticked, so a click leaves them out and Power remains. A field that the
    // zone does not offer has no box, hence the null check.
    for (const QString &label : {QStringLiteral("Input"), QStringLiteral("Sound mode"), QStringLiteral("Volume")})
        if (QCheckBox *b = box(sheet, label))
            b->click();
    // The name is still in the field after the refusal, so the button is clicked directly instead
    // of calling save() again.
    sheet.saveButton().click();
    ASSERT_TRUE(waitUntil([&] { return section.sheet() == nullptr; }));
    EXPECT_EQ(message(), QStringLiteral("Saved Night."));
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("Night | Main \u00b7 Standby")});
}

TEST_F(ScenesSection, AScreenReaderNamesTheSceneAsTypingDoes)
{
    SaveSceneSheet &sheet = openSheet();
    // Text set this way arrives without key presses, and QLineEdit emits textEdited only for edits
    // by the user. A model that listened to that signal alone would miss the name.
    QAccessible::queryAccessibleInterface(&sheet.nameField())->setText(QAccessible::Value, QStringLiteral("Late"));
    EXPECT_EQ(sheet.model().name(), QStringLiteral("Late"));
    EXPECT_TRUE(sheet.saveButton().isEnabled());
}

// ---- Setup sheet ----

TEST(SetupSheet, StaysUntilAReceiverIsChosen)
{
    StoreRig rig;
    ReceiverStore &store = rig.make();
    await(store.start()); // no saved address, and the search finds nobody
    ASSERT_TRUE(store.needsReceiverSetup());
    // The parent is declared before the sheet so that the sheet is destroyed first. The other way
    // round, the window would delete a child that lives on the stack.
    QWidget window;
    window.show();
    SetupSheet sheet(store, &window);
    sheet.follow();
    ASSERT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.size(), kSetupSheetSize);
    EXPECT_EQ(sheet.windowModality(), Qt::NonModal); // the window's menu bar stays live

    // Neither Escape nor a close takes it away; a close is still accepted, so quitting (which
    // closes every window) is never held up.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.close());
    // The sheet comes back after the close and not within it, so its return is waited for.
    EXPECT_TRUE(waitUntil([&] { return sheet.isVisible(); }));

    sheet.section().addressField().setText(QStringLiteral("127.0.0.1:9"));
    // The click alone ends the setup: the checks below run without waiting, so they do not depend
    // on the receiver answering.
    sheet.section().connectButton().click();
    EXPECT_FALSE(store.needsReceiverSetup());
    EXPECT_FALSE(sheet.isVisible());
}

} // namespace
