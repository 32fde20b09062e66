/*
 * Gathers the unsaved settings of one or two settings files into a single text, rebuilt in full on
 * either store's signal.
 */
#include "ui/Settings/UnsavedSettingsModel.h"

#include "automation/APIController.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsValues.h"
#include "store/AppSettings.h"

#include <QStringList>

namespace tw {

UnsavedSettingsModel::UnsavedSettingsModel(AppSettings &settings, APIController &api, QObject *parent)
    : QObject(parent)
{
    files_.append(&settings.defaults());
    // A file shared by both stores must be listed once, or each of its sentences would appear
    // twice.
    if (&api.defaults() != &settings.defaults())
        files_.append(&api.defaults());
    connect(&settings, &AppSettings::unsavedSettingsChanged, this, &UnsavedSettingsModel::update);
    connect(&api, &APIController::unsavedSettingsChanged, this, &UnsavedSettingsModel::update);
    // Picks up changes that were already unsaved before the connections above existed.
    update();
}

void UnsavedSettingsModel::update()
{
    QStringList lines;
    for (const SettingsFile *file : std::as_const(files_)) {
        for (const SettingsFile::Unsaved &unsaved : file->unsaved())
            lines.append(unsavedSettingText(unsaved.key, unsaved.reason));
    }
    const QString text = lines.join(QLatin1Char('\n'));
    // A rebuild that gives the same lines stays silent.
    if (text == text_)
        return;
    text_ = text;
    Q_EMIT textChanged();
}

} // namespace tw
