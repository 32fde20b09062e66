// Texts too long for their room end in "…" where the user reads them: the front-panel input
// line after a whole word (its pixels never reach the cut edge), and the input "More" menu
// stays within the window however long a name is, its long item ending in "…" while a screen
// reader still gets the whole name.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/ContentView.h"
#include "ui/Controls/CanvasPaint.h"
#include "ui/Faceplate/Faceplate.h"
#include "ui/Faceplate/FrontPanelDisplayView.h"
#include "ui/Faceplate/InputRow.h"
#include "ui/Settings/SettingsForm.h"

#include <QAction>
#include <QFontDatabase>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {
const QString kEllipsis = QStringLiteral("\u2026");
} // namespace

TEST(ElidedAtWord, CutsAfterTheLastWholeWordThatFits)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(20);
    const auto room = [&](const QString &shown) { return textWidth(font, shown) + 0.5; };
    const struct {
        const char *text;
        QString fitsIn; // the room is this text's width
        const char *shown;
    } cases[] = {
        {"Apple TV", QStringLiteral("Apple TV"), "Apple TV"},
        {"Living Room Record Player", QStringLiteral("Living Room Rec") + kEllipsis, "Living Room\u2026"},
        {"Living Room Record Player", QStringLiteral("Living Room") + kEllipsis, "Living Room\u2026"},
        {"Living Room Record Player", QStringLiteral("Living Roo") + kEllipsis, "Living\u2026"},
        // A first word too long for the room is cut at a letter.
        {"Supercalifragilistic Phono", QStringLiteral("Supercal") + kEllipsis, "Supercal\u2026"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(elidedAtWord(QString::fromUtf8(c.text), font, room(c.fitsIn)), QString::fromUtf8(c.shown)) << c.text;
}

// The input name shrinks to its smallest size, then ends in "…" after "Player": nothing lit is
// drawn at the edge where the line would have been cut, at ratio 1 and 2.
TEST(FrontPanelInputLine, ALongNameEndsInAnEllipsisAfterAWholeWord)
{
    FaceplateRig rig;
    rig.store().setNames(std::nullopt); // the line shows the raw input id
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("Living Room Record Player ") + QString(40, QLatin1Char('M')); });
    FrontPanelDisplayView view(rig.store());
    view.applyScale(0.75);
    view.show();
    finishTurn();
    EXPECT_EQ(view.shownInputText(), QStringLiteral("Living Room Record Player") + kEllipsis);

    const QRectF input = view.inputRect();
    for (const double ratio : {1.0, 2.0}) {
        QImage image(view.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        view.render(&image);
        const auto pixels = [&](double canvasX, double canvasY) {
            return (view.fromCanvas(QPointF(canvasX, canvasY)) * ratio).toPoint();
        };
        const auto litIn = [&](QPoint from, QPoint to) {
            int lit = 0;
            for (int y = from.y(); y < to.y(); ++y)
                for (int x = from.x(); x < to.x(); ++x)
                    lit += qGray(image.pixel(x, y)) > 140 ? 1 : 0;
            return lit;
        };
        EXPECT_GT(litIn(pixels(input.left(), input.top()), pixels(input.center().x(), input.bottom())), 100) << ratio;
        EXPECT_EQ(litIn(pixels(input.right() - 24, input.top()), pixels(input.right() + 4, input.bottom())), 0)
            << "letters cut at the edge at ratio " << ratio;
    }
}

namespace {
// The columns of item that hold ink (differ clearly from its background), as runs [from, to).
QList<std::pair<int, int>> inkRuns(const QImage &image, const QRect &item, const QColor &background, int *top, int *bottom)
{
    QList<std::pair<int, int>> runs;
    *top = item.bottom();
    *bottom = item.top();
    int start = -1;
    for (int x = item.left(); x <= item.right() + 1; ++x) {
        bool ink = false;
        for (int y = item.top(); x <= item.right() && y <= item.bottom(); ++y)
            if (contrastRatio(image.pixelColor(x, y), background) > 2.0) {
                ink = true;
                *top = std::min(*top, y);
                *bottom = std::max(*bottom, y);
            }
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            runs.append({start, x});
            start = -1;
        }
    }
    return runs;
}

// The vertical extent of ink in the columns [from, to) of item.
std::pair<int, int> inkRows(const QImage &image, const QRect &item, const QColor &background, std::pair<int, int> columns)
{
    int top = item.bottom();
    int bottom = item.top();
    for (int x = columns.first; x < columns.second; ++x)
        for (int y = item.top(); y <= item.bottom(); ++y)
            if (contrastRatio(image.pixelColor(x, y), background) > 2.0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}
} // namespace

TEST(InputMoreMenu, AVeryLongNameKeepsTheMenuWithinTheWindow)
{
    FaceplateRig rig;
    QString longName = QStringLiteral("Turntable");
    while (longName.size() < 400)
        longName += QStringLiteral(" and Record Player in the Garden Room");
    NameText names = *rig.store().names();
    for (IDText &entry : *names.inputList)
        if (entry.id == QStringLiteral("hdmi3"))
            entry.text = longName;
    rig.store().setNames(names);
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; }));
    ContentView view(rig.store(), spotify);
    view.resize(960, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    finishTurn();

    InputRow &row = view.faceplate().inputRow();
    QMenu &menu = row.moreMenu();
    QAction *item = nullptr;
    for (QAction *action : menu.actions())
        if (action->text() == longName)
            item = action;
    ASSERT_TRUE(item) << "the menu keeps the whole name (what a screen reader reads)";
    QTest::mouseClick(&row.moreButton(), Qt::LeftButton, {}, row.moreButton().rect().center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_LE(menu.width(), view.window()->width());
    EXPECT_LE(menu.geometry().right(), view.geometry().right()) << "the menu ends where the window ends";
    EXPECT_GT(menu.width(), view.window()->width() / 2) << "the long item takes the room there is";
    EXPECT_LE(menu.actionGeometry(item).right(), menu.contentsRect().right()) << "the item lies within the menu";

    // The long item's text ends in the three dots of "…", inside the item.
    const QImage image = menu.grab().toImage();
    const double ratio = image.devicePixelRatio();
    // The item inside the menu's frame (its border line included).
    const int frame = menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &menu);
    const QRect geometry = menu.actionGeometry(item).intersected(menu.rect().adjusted(frame + 1, 0, -frame - 1, 0));
    const QRect box(geometry.topLeft() * ratio, geometry.size() * ratio);
    const QColor background = image.pixelColor(box.left() + 1, box.top() + 1);
    int top = 0;
    int bottom = 0;
    const QList<std::pair<int, int>> runs = inkRuns(image, box, background, &top, &bottom);
    ASSERT_GE(runs.size(), 4);
    const int textHeight = bottom - top + 1;
    EXPECT_LT(runs.last().second, box.right() - 2) << "the text stops inside its item";
    for (qsizetype i = runs.size() - 3; i < runs.size(); ++i) {
        const auto [dotTop, dotBottom] = inkRows(image, box, background, runs[i]);
        EXPECT_LE(dotBottom - dotTop + 1, textHeight / 3) << "run " << i << " is no dot";
        EXPECT_LE(runs[i].second - runs[i].first, textHeight / 3) << "run " << i << " is no dot";
        EXPECT_GE(dotTop, top + textHeight / 2) << "run " << i << " is not on the baseline";
    }
    menu.hide();
}
