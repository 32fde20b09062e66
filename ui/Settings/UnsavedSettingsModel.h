#pragma once
// The settings window's red line: every setting that holds only until Tonewick quits because
// its latest change could not be written to the settings file, one sentence each with the
// reason. Empty once each of them is saved.
#include <QList>
#include <QObject>
#include <QString>

namespace tw {

class APIController;
class AppSettings;
class SettingsFile;

class UnsavedSettingsModel : public QObject {
    Q_OBJECT
public:
    // Both stores must outlive the model.
    UnsavedSettingsModel(AppSettings &settings, APIController &api, QObject *parent = nullptr);

    // The sentences, one a line; empty when every setting is saved.
    const QString &text() const { return text_; }

Q_SIGNALS:
    void textChanged();

private:
    void update();

    QList<const SettingsFile *> files_; // each file once (in a mock launch the API has its own)
    QString text_;
};

} // namespace tw
