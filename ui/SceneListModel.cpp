#include "ui/SceneListModel.h"

#include <QHash>

namespace tw {
namespace {

// How many scenes of each name a list still holds from some row on.
class NamesAhead {
public:
    explicit NamesAhead(const QList<ReceiverScene> &scenes)
    {
        for (const ReceiverScene &scene : scenes)
            ++counts_[scene.name];
    }
    bool contains(const QString &name) const { return counts_.contains(name); }
    void pass(const QString &name)
    {
        const auto it = counts_.find(name);
        if (it != counts_.end() && --*it == 0)
            counts_.erase(it);
    }

private:
    QHash<QString, int> counts_;
};

} // namespace

SceneListModel::SceneListModel(QObject *parent) : QAbstractListModel(parent) {}

int SceneListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(scenes_.size());
}

QVariant SceneListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return role == Qt::DisplayRole ? QVariant(scenes_.at(index.row()).name) : QVariant();
}

void SceneListModel::setScenes(const QList<ReceiverScene> &next)
{
    if (next == scenes_) // the same list again costs no more than this (shared data compares at once)
        return;
    // One walk over both lists. Rows before `row` already hold next's scenes before `at`; the
    // rows from `row` on are what is left of the old list.
    NamesAhead oldAhead(scenes_);
    NamesAhead newAhead(next);
    int row = 0;
    qsizetype at = 0;
    // The old row at `row` is not wanted where it stands: its name does not come again, or the
    // new scene at `at` comes later in the old list (then this row is out of place).
    const auto oldRowGoes = [&] {
        if (at >= next.size())
            return true;
        const QString &name = scenes_.at(row).name;
        return name != next.at(at).name && (!newAhead.contains(name) || oldAhead.contains(next.at(at).name));
    };
    while (row < scenes_.size() || at < next.size()) {
        if (row < scenes_.size() && at < next.size() && scenes_.at(row).name == next.at(at).name) {
            oldAhead.pass(next.at(at).name);
            newAhead.pass(next.at(at).name);
            if (!(scenes_.at(row) == next.at(at))) {
                scenes_[row] = next.at(at);
                Q_EMIT dataChanged(index(row), index(row));
            }
            ++row;
            ++at;
            continue;
        }
        if (row < scenes_.size() && oldRowGoes()) {
            int count = 0;
            while (row + count < scenes_.size()) {
                const QString &name = scenes_.at(row + count).name;
                if (at < next.size()
                    && (name == next.at(at).name || (newAhead.contains(name) && !oldAhead.contains(next.at(at).name))))
                    break;
                oldAhead.pass(name);
                ++count;
            }
            removeRows(row, count);
            continue;
        }
        // The new scene at `at` is not among the old rows still ahead: it comes in here, with
        // its new neighbours.
        QList<ReceiverScene> added;
        while (at < next.size() && (row >= scenes_.size() || !oldAhead.contains(next.at(at).name))) {
            newAhead.pass(next.at(at).name);
            added.append(next.at(at));
            ++at;
        }
        insertScenes(row, added);
        row += static_cast<int>(added.size());
    }
}

void SceneListModel::removeRows(int row, int count)
{
    beginRemoveRows({}, row, row + count - 1);
    scenes_.remove(row, count);
    endRemoveRows();
}

void SceneListModel::insertScenes(int row, const QList<ReceiverScene> &added)
{
    beginInsertRows({}, row, row + static_cast<int>(added.size()) - 1);
    for (qsizetype i = 0; i < added.size(); ++i)
        scenes_.insert(row + i, added.at(i));
    endInsertRows();
}

} // namespace tw
