// The "API" section over the real APIController and its server on a loopback port: the status
// line through its four states, the port field's rules, and the token, which no surface holds
// while it is hidden.
#include "automation/APIController.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "store/MockReceiver.h"
#include "tests/automation/StoreFixture.h"
#include "tests/support/Await.h"
#include "tests/support/QtPrinters.h"
#include "ui/Settings/APISettingsModel.h"
#include "ui/Settings/APISettingsSection.h"
#include "ui/Controls/ElidedLabel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

using namespace tw;
using tw::test::waitUntil;

namespace {

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

struct APIRig {
    explicit APIRig(const QString &token = QStringLiteral("tok-secret-1"))
        : api(*fixture.store, *defaults, std::make_shared<InMemoryTokenStore>(token),
              std::make_shared<FileSceneStore>(dir.path() + QStringLiteral("/scenes.json")))
    {
    }
    test::StoreFixture fixture{std::make_shared<MockReceiver>(false)};
    QTemporaryDir dir;
    std::unique_ptr<SettingsFile> defaults{openSettingsFile(dir.path() + QStringLiteral("/Tonewick.conf"))};
    APIController api;
};

// Every text the section hands to the screen, a screen reader or a selection.
QStringList surfaces(const QWidget &root)
{
    QStringList texts;
    QList<const QWidget *> widgets{&root};
    for (const QWidget *child : root.findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *widget : widgets) {
        texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
        if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget)))
            for (auto role : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                texts << a->text(role);
        if (auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text() << label->selectedText();
        if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        if (auto *field = qobject_cast<const QLineEdit *>(widget))
            texts << field->text() << field->displayText();
    }
    return texts;
}

bool anyContains(const QStringList &texts, const QString &secret)
{
    return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(secret); });
}

void typeAndReturn(QLineEdit &field, const QString &text)
{
    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, text);
    QTest::keyClick(&field, Qt::Key_Return);
}

TEST(APISettingsSection, StatusLineFollowsTheServer)
{
    APIRig rig;
    APISettingsSection section(rig.api);
    section.show();
    QStringList seen;
    QObject::connect(&rig.api, &APIController::stateChanged, &section,
                     [&] { seen << section.model().statusSymbol() + QLatin1Char(' ') + section.statusLabel().text(); });
    EXPECT_EQ(section.statusLabel().text(), QStringLiteral("API off"));
    EXPECT_EQ(section.model().statusSymbol(), QStringLiteral("circle"));

    const quint16 port = freePort();
    typeAndReturn(section.portField(), QString::number(port));
    EXPECT_EQ(rig.api.port(), port);

    seen.clear();
    section.enabledBox().click();
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port);
    ASSERT_TRUE(waitUntil([&] { return rig.api.state().kind == APIController::State::Kind::running; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("hourglass API starting\u2026"),
                                 QStringLiteral("checkmark.circle.fill API running at ") + url}));
    EXPECT_EQ(section.model().statusTone(), APISettingsModel::Tone::green);

    // A number the server cannot take is stored as typed and fails the next apply.
    typeAndReturn(section.portField(), QStringLiteral("70000"));
    ASSERT_TRUE(waitUntil([&] { return rig.api.state().kind == APIController::State::Kind::failed; }));
    EXPECT_EQ(section.statusLabel().text(), QStringLiteral("API error: Port must be between 1 and 65535."));
    EXPECT_EQ(section.model().statusSymbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(section.model().statusTone(), APISettingsModel::Tone::red);

    // Leaving the field stores without applying; text that is no whole number goes back.
    QLineEdit &field = section.portField();
    field.setText(QString::number(port));
    Q_EMIT field.editingFinished();
    EXPECT_EQ(rig.api.port(), port);
    EXPECT_EQ(rig.api.state().kind, APIController::State::Kind::failed);
    field.setText(QStringLiteral("80a"));
    Q_EMIT field.editingFinished();
    EXPECT_EQ(rig.api.port(), port);
    EXPECT_EQ(field.text(), QString::number(port));

    seen.clear();
    section.enabledBox().click();
    ASSERT_TRUE(waitUntil([&] { return rig.api.state().kind == APIController::State::Kind::off; }));
    EXPECT_EQ(seen.last(), QStringLiteral("circle API off"));
}

TEST(APISettingsSection, PortFieldTakesWholeNumbersThatFitAnInt)
{
    const struct {
        const char *text;
        std::optional<int> port;
    } cases[] = {
        {"8765", 8765}, {"0", 0}, {"-1", -1}, {"+42", 42}, {" 80 ", 80}, {"70000", 70000},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"2147483648", std::nullopt},
        {"8,765", std::nullopt}, {"87.5", std::nullopt}, {"+-1", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(APISettingsModel::parsePort(QString::fromUtf8(c.text)), c.port) << c.text;
}

TEST(APISettingsSection, TokenIsOnNoSurfaceWhileHidden)
{
    APIRig rig;
    APISettingsSection section(rig.api);
    const QString bullets(12, QChar(0x2022));
    EXPECT_FALSE(section.copyButton().isEnabled()) << "no token loaded before the section is shown";
    section.showButton().click();
    EXPECT_EQ(section.tokenLabel().text(), QStringLiteral("\u2014"));
    section.showButton().click();

    section.show(); // the token is read off the main thread
    ASSERT_TRUE(waitUntil([&] { return rig.api.token() == QStringLiteral("tok-secret-1"); }));
    section.tokenLabel().setSelection(0, int(bullets.size()));
    EXPECT_EQ(section.tokenLabel().selectedText(), bullets);
    EXPECT_FALSE(anyContains(surfaces(section), QStringLiteral("tok-secret-1")));

    section.showButton().click();
    EXPECT_EQ(section.showButton().text(), QStringLiteral("Hide"));
    EXPECT_EQ(section.tokenLabel().text(), QStringLiteral("tok-secret-1"));

    section.copyButton().click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("tok-secret-1"));
    EXPECT_EQ(section.copyButton().text(), QStringLiteral("Copied"));
    section.showButton().click();
    section.showButton().click();
    EXPECT_EQ(section.copyButton().text(), QStringLiteral("Copied"));

    section.regenerateButton().click();
    EXPECT_EQ(section.copyButton().text(), QStringLiteral("Copy"));
    ASSERT_TRUE(waitUntil([&] { return rig.api.token() && *rig.api.token() != QStringLiteral("tok-secret-1"); }));
    EXPECT_EQ(section.tokenLabel().text(), *rig.api.token());

    section.showButton().click();
    EXPECT_EQ(section.tokenLabel().text(), bullets);
    EXPECT_FALSE(anyContains(surfaces(section), *rig.api.token()));
    QGuiApplication::clipboard()->clear();
}

// Shows the rig's token in a section 420 pixels wide, too narrow for a long one; false when
// the token never came.
bool showTokenInANarrowRow(APIRig &rig, APISettingsSection &section, const QString &token)
{
    section.resize(420, section.sizeHint().height());
    section.show();
    if (!waitUntil([&] { return rig.api.token() == token; }))
        return false;
    section.showButton().click();
    QCoreApplication::processEvents();
    return true;
}

// A token too long for its row keeps both ends, which tell tokens apart, and loses its middle;
// the label still holds (and a selection copies) the whole token.
TEST(APISettingsSection, ALongTokenShowsItsStartAndItsEnd)
{
    const QString token = QStringLiteral("start7f3a") + QString(80, QLatin1Char('0')) + QStringLiteral("9c1eend");
    APIRig rig(token);
    APISettingsSection section(rig.api);
    ASSERT_TRUE(showTokenInANarrowRow(rig, section, token));
    ElidedLabel &label = section.tokenLabel();
    EXPECT_EQ(label.text(), token);
    const int room = label.contentsRect().width();
    ASSERT_LT(room, label.fontMetrics().horizontalAdvance(token)) << "the row is too wide to test eliding";
    const QString shown = label.shownText(room);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("start7f3a"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("9c1eend"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2026"))) << shown.toStdString();
}

// Where a token loses its middle the cut cannot pass for a character of the token (a small
// monospaced "…" blurs into one line that reads as "_"): on the drawn pixels, the mark between
// the two ends is three dots that stand apart, and the ends stay whole.
TEST(APISettingsSection, TheCutInATokenIsThreeSeparateDots)
{
    const QString token = QStringLiteral("start_7f3a") + QString(80, QLatin1Char('0')) + QStringLiteral("9c1e_end");
    APIRig rig(token);
    APISettingsSection section(rig.api);
    ASSERT_TRUE(showTokenInANarrowRow(rig, section, token));
    ElidedLabel &label = section.tokenLabel();
    const QRect room = label.contentsRect();
    const QString shown = label.shownText(room.width());
    ASSERT_TRUE(shown.startsWith(QStringLiteral("start_7f3a")) && shown.endsWith(QStringLiteral("9c1e_end")))
        << shown.toStdString();
    const qsizetype cutAt = shown.indexOf(QStringLiteral("\u2026"));
    ASSERT_GT(cutAt, 0) << shown.toStdString();

    const QImage image = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    // Ink: a pixel clearly darker than the label's background (its first row, left blank).
    const int background = qGray(image.pixel(room.left(), room.top()));
    auto inked = [&](int x) {
        for (int y = room.top(); y <= room.bottom(); ++y)
            if (background - qGray(image.pixel(x, y)) > 60)
                return true;
        return false;
    };
    const int markLeft = room.left() + label.fontMetrics().horizontalAdvance(shown.left(cutAt));
    QList<int> runs; // widths of the stretches of inked columns in the mark
    bool inRun = false;
    for (int x = markLeft; x < markLeft + label.markWidth(); ++x) {
        if (inked(x) && !inRun)
            runs << 0;
        if (inked(x))
            ++runs.last();
        inRun = inked(x);
    }
    EXPECT_EQ(runs.size(), 3) << "the mark's inked columns: " << testing::PrintToString(runs);
}

} // namespace
