#pragma once
// SceneListModel: the stored scenes as the windows list them, one row per scene in the store's
// order, keyed by the exact name. A new list changes only the rows that differ from the last:
// rows whose scene went are removed, new scenes' rows inserted, a scene stored anew under the
// same name changes its row. A view built on it does work for what changed, never for every
// row, however long the list grows.
#include "ReceiverAPI/ReceiverScene.h"

#include <QAbstractListModel>
#include <QList>

namespace tw {

class SceneListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SceneListModel(QObject *parent = nullptr);

    const QList<ReceiverScene> &scenes() const { return scenes_; }
    const ReceiverScene &scene(int row) const { return scenes_.at(row); }
    // Moves the rows to scenes through removals, insertions and changes of single rows, each
    // run of neighbouring rows in one step. A scene whose place among the others changed is
    // removed where it was and inserted where it is.
    void setScenes(const QList<ReceiverScene> &scenes);

    int rowCount(const QModelIndex &parent = {}) const override;
    // The display role: the scene's name.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void removeRows(int row, int count);
    void insertScenes(int row, const QList<ReceiverScene> &added);

    QList<ReceiverScene> scenes_;
};

} // namespace tw
