#pragma once
// The save-scene sheet's state: the name being typed, the zone's settings as read when the
// sheet opened, the ticked rows and the last failure. Each showing of the sheet gets a new one.
#include "ReceiverAPI/ReceiverStatus.h"
#include "ui/Settings/SceneText.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace tw {

class APIController;

class SaveSceneModel : public QObject {
    Q_OBJECT
public:
    explicit SaveSceneModel(APIController &api, QObject *parent = nullptr);

    APIController &api() const { return api_; }
    const QString &name() const { return name_; }
    void setName(const QString &name);
    const std::optional<ReceiverStatus> &current() const { return current_; }
    QList<SceneField> fields() const;
    bool isIncluded(const QString &key) const { return include_.contains(key); }
    void setIncluded(const QString &key, bool on);
    const std::optional<QString> &error() const { return error_; }
    // "Current settings in " and the selected zone's name, then ":".
    QString currentHeading() const;
    bool canSave() const;

    // Reads the selected zone's status once (the sheet came on screen).
    void loadCurrent();
    // Saves the ticked settings under the trimmed name; saved() on success, error otherwise.
    void save();

Q_SIGNALS:
    void changed();
    void saved();

private:
    friend QCoro::Task<void> readStatus(QPointer<SaveSceneModel> model);
    friend QCoro::Task<void> storeScene(QPointer<SaveSceneModel> model);

    APIController &api_;
    QString name_;
    std::optional<ReceiverStatus> current_;
    QSet<QString> include_ = defaultSceneKeys();
    std::optional<QString> error_;
};

} // namespace tw
