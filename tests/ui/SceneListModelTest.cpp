// The scene list the windows show: a new list reaches the rows as the few removals, insertions
// and changes that make the difference, never as a reset or a rebuild of every row.
#include "ui/SceneListModel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace tw;

namespace {

// Plain names become scene lists: one list is loaded into a SceneListModel, a ModelLog is
// attached, and a second list is loaded so that the signals it causes can be compared with an
// expected log. The log has to be attached after the first load, or that load's insertions would
// be counted too. The last test uses no log and sends random lists through one model while Qt's
// model tester watches it.
QList<ReceiverScene> scenesNamed(const QStringList &names, double volume = -40)
{
    QList<ReceiverScene> scenes;
    for (const QString &name : names) {
        ReceiverScene scene;
        scene.name = name;
        scene.volumeDb = volume;
        scenes << scene;
    }
    return scenes;
}

// The index is zero-padded to four digits, so 7 gives "Scene 0007", and no name repeats.
QStringList numbered(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Scene %1").arg(i, 4, 10, QLatin1Char('0'));
    return names;
}

// What the model told its views, one entry a signal: "+row,count", "-row,count", "~row,count",
// "reset".
struct ModelLog {
    // The connections last as long as the model but write through this, so the log must stay alive
    // and in place while the model can still signal. The tests declare it after the model, so it
    // is destroyed first.
    explicit ModelLog(SceneListModel &model)
    {
        QObject::connect(&model, &SceneListModel::rowsInserted, &model,
                         [this](const QModelIndex &, int first, int last) { add('+', first, last); });
        QObject::connect(&model, &SceneListModel::rowsRemoved, &model,
                         [this](const QModelIndex &, int first, int last) { add('-', first, last); });
        QObject::connect(&model, &SceneListModel::dataChanged, &model,
                         [this](const QModelIndex &a, const QModelIndex &b) { add('~', a.row(), b.row()); });
        QObject::connect(&model, &SceneListModel::modelReset, &model, [this] { entries << QStringLiteral("reset"); });
        // No expected log holds this entry, so a layout change fails the comparison instead of
        // passing unseen.
        QObject::connect(&model, &SceneListModel::layoutChanged, &model, [this] { entries << QStringLiteral("layout"); });
    }
    void add(char kind, int first, int last)
    {
        // Qt gives last as inclusive, hence the + 1: rows 1 to 3 become "+1,3".
        entries << QStringLiteral("%1%2,%3").arg(QLatin1Char(kind)).arg(first).arg(last - first + 1);
    }
    QStringList entries;
};

QStringList namesOf(const SceneListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row)).toString();
    return names;
}

} // namespace

TEST(SceneListModel, TellsOnlyTheRowsThatChanged)
{
    const QStringList thousand = numbered(1000);
    QStringList withOneMore = thousand;
    withOneMore.insert(500, QStringLiteral("Scene 0499½"));
    QStringList withOneLess = thousand;
    withOneLess.removeAt(250);
    QStringList withThreeMore = thousand;
    // Inserting from the back keeps each index valid for the original list. The later insertions
    // in front push 400 to 401 and 900 to 902, which are the rows the log expects.
    for (int at : {900, 400, 10})
        withThreeMore.insert(at, QStringLiteral("New %1").arg(at));
    QStringList moved = {"a", "b", "c", "d", "e"};
    moved.move(1, 3); // a c d b e
    const struct {
        const char *name;
        QStringList before, after;
        // Each entry counts rows as they stand after the entries before it. For the moved scene,
        // "-1,1" leaves a c d e, and "+3,1" then puts b in front of e.
        QStringList log;
    } cases[] = {
        {"a first scene", {}, {"One"}, {"+0,1"}},
        {"a scene saved into a long list", thousand, withOneMore, {"+500,1"}},
        {"a scene deleted from a long list", thousand, withOneLess, {"-250,1"}},
        {"a burst of saves between two turns", thousand, withThreeMore, {"+10,1", "+401,1", "+902,1"}},
        {"a run of neighbours comes in one step", {"a", "e"}, {"a", "b", "c", "d", "e"}, {"+1,3"}},
        {"and goes in one step", {"a", "b", "c", "d", "e"}, {"a", "e"}, {"-1,3"}},
        {"a scene that moved goes where it was and comes where it is", {"a", "b", "c", "d", "e"}, moved,
         {"-1,1", "+3,1"}},
        {"every scene replaced", {"a", "b"}, {"x", "y", "z"}, {"-0,2", "+0,3"}},
        {"the last scene deleted", {"a"}, {}, {"-0,1"}},
        {"names that differ in case are other rows", {"Dusk"}, {"dusk"}, {"-0,1", "+0,1"}},
        {"a name twice, once fewer", {"a", "a", "b"}, {"a", "b"}, {"-1,1"}},
        {"the same list again", thousand, thousand, {}},
    };
    for (const auto &c : cases) {
        SceneListModel model;
        model.setScenes(scenesNamed(c.before));
        ModelLog log(model);
        // Both lists carry the same default volume, so the rows that stay have nothing to report
        // and no "~" entry is expected.
        model.setScenes(scenesNamed(c.after));
        EXPECT_EQ(namesOf(model), c.after) << c.name;
        EXPECT_EQ(log.entries, c.log) << c.name;
    }
}

TEST(SceneListModel, AScenesNewSettingsChangeItsRowAlone)
{
    SceneListModel model;
    model.setScenes(scenesNamed(numbered(100)));
    ModelLog log(model);
    QList<ReceiverScene> next = model.scenes();
    next[42].volumeDb = -20;
    // Two changed fields under an unchanged name still make a single entry for the row.
    next[42].input = QStringLiteral("HDMI1");
    model.setScenes(next);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("~42,1")});
    EXPECT_EQ(model.scene(42), next[42]);
    EXPECT_EQ(model.scenes(), next);
}

// Any list to any other, names repeated among them: the rows end as the new list, and the
// model keeps the rules every view relies on.
TEST(SceneListModel, ReachesAnyListFromAnyOther)
{
    QRandomGenerator random(50);
    const QStringList pool{"a", "b", "c", "d", "e", "f", "g", "A"};
    const auto randomList = [&] {
        QStringList names;
        // The upper bound is exclusive, so a list has 0 to 8 names and can be empty.
        for (int i = random.bounded(0, 9); i > 0; --i)
            names << pool[random.bounded(static_cast<int>(pool.size()))];
        return names;
    };
    SceneListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int round = 0; round < 2000; ++round) {
        // The whole list gets one volume of 0, 1 or 2, so a scene that stays can change its
        // settings in the same call that inserts or removes others.
        const QList<ReceiverScene> next = scenesNamed(randomList(), random.bounded(3));
        model.setScenes(next);
        // Each round starts from the rows the previous one left, so the test stops at the first
        // mismatch.
        ASSERT_EQ(model.scenes(), next) << "round " << round;
    }
}
