/*
 * Interprets stored values as booleans and wraps changes to a SettingsFile so that callers learn
 * when the set of unsaved settings may need showing again. storeSettingAgain() goes through
 * storeSetting(), which logs a failure with the same text the user is told.
 */
#include "platform/SettingsValues.h"

#include "platform/Logging.h"
#include "platform/SettingsFile.h"

namespace tw {

std::optional<bool> settingBool(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        break;
    default:
        return std::nullopt;
    }
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("no") || text == QLatin1String("off"))
        return false;
    // Other text must be a whole integer: "-3" is true and "0" false, while "1.5" or an empty
    // string gives no value.
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

bool storeSetting(SettingsFile &settings, const char *key, const std::optional<QVariant> &value)
{
    const QString name = QString::fromLatin1(key);
    // Asked before the change, because setValue() and remove() update the unsaved list.
    const bool wasSaved = settings.isSaved(name);
    const std::optional<QString> failure = value ? settings.setValue(name, *value) : settings.remove(name);
    if (failure)
        qCWarning(lcSettings).noquote() << unsavedSettingText(name, *failure);
    // A failure returns true even if the key was already unsaved, since its reason may differ; a
    // success returns true only if it cleared an earlier failure.
    return failure || !wasSaved;
}

bool storeSettingAgain(SettingsFile &settings, const char *key, const std::optional<QVariant> &value)
{
    // For a saved key the && stops here, so the file is not touched.
    return !settings.isSaved(QString::fromLatin1(key)) && storeSetting(settings, key, value);
}

QString unsavedSettingText(const QString &key, const QString &reason)
{
    return QStringLiteral("The setting “%1” could not be saved, so it holds only until Tonewick quits: %2.").arg(key, reason);
}

bool readBoolSetting(const SettingsFile &settings, const char *key, bool fallback)
{
    const QString name = QString::fromLatin1(key);
    if (!settings.contains(name))
        return fallback;
    const QVariant value = settings.value(name);
    if (const std::optional<bool> read = settingBool(value))
        return *read;
    qCWarning(lcSettings) << "setting" << name << "is not a boolean:" << value.toString() << "- using" << fallback;
    return fallback;
}

} // namespace tw
