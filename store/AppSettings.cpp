/*
 * Keeps the settings in memory and passes changes on to the settings file. The constructor fills
 * the members once, and the getters then answer from them without reading the file. Each setter
 * compares with the held value first: an equal one goes to storeAgain without a change signal, a
 * new one is held, stored and then announced.
 */
#include "store/AppSettings.h"

#include "platform/SettingsFile.h"
#include "platform/SettingsValues.h"

#include <cmath>

namespace tw {
namespace {

const QString key(const char *name)
{
    return QString::fromLatin1(name);
}

std::optional<QString> readString(const SettingsFile &defaults, const char *name)
{
    const QVariant value = defaults.value(key(name));
    // Lists are ruled out by type because Qt counts a string list as convertible to a string. A
    // number passes and is read as its text.
    if (!value.isValid() || value.typeId() == QMetaType::QStringList
        || value.typeId() == QMetaType::QVariantList || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

// A stored value is a cap only when it reads as a finite number; anything else (absent,
// text, nan, inf) is the default, so every reader of the cap agrees on one number.
double readMaxVolume(const SettingsFile &defaults)
{
    const QVariant value = defaults.value(key(kMaxVolumeDBKey));
    if (!value.isValid())
        return kDefaultMaxVolumeDB;
    bool ok = false;
    // Text is trimmed and parsed, so " -20.5 " gives -20.5. Text such as "inf" may parse, which is
    // why the result is also tested for being finite.
    const double number = value.typeId() == QMetaType::QString
        ? value.toString().trimmed().toDouble(&ok)
        : value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : kDefaultMaxVolumeDB;
}

} // namespace

AppSettings::AppSettings(SettingsFile &defaults, QObject *parent) : QObject(parent), defaults_(&defaults)
{
    // Assigned directly instead of through the setters, so that loading writes nothing and sends
    // no signal.
    frontPanelDisplay_ = readBoolSetting(defaults, kFrontPanelDisplayKey, kDefaultFrontPanelDisplay);
    deviceID_ = readString(defaults, kReceiverDeviceIDKey);
    host_ = readString(defaults, kReceiverHostKey).value_or(QString());
    maxVolumeDB_ = readMaxVolume(defaults);
    spotifyClientID_ =
        readString(defaults, kSpotifyClientIDKey).value_or(QString::fromLatin1(kBuiltInSpotifyClientID));
}

void AppSettings::store(const char *name, const std::optional<QVariant> &value)
{
    if (storeSetting(*defaults_, name, value))
        Q_EMIT unsavedSettingsChanged();
}

void AppSettings::storeAgain(const char *name, const std::optional<QVariant> &value)
{
    if (storeSettingAgain(*defaults_, name, value))
        Q_EMIT unsavedSettingsChanged();
}

void AppSettings::setFrontPanelDisplay(bool value)
{
    if (value == frontPanelDisplay_)
        return storeAgain(kFrontPanelDisplayKey, value);
    // The member and the file come before the signal, so an observer that reads the setting back
    // gets the new value. The other setters keep this order.
    frontPanelDisplay_ = value;
    store(kFrontPanelDisplayKey, value);
    Q_EMIT frontPanelDisplayChanged();
}

void AppSettings::setHost(const QString &value)
{
    if (value == host_)
        return storeAgain(kReceiverHostKey, value);
    host_ = value;
    store(kReceiverHostKey, value);
    Q_EMIT hostChanged();
}

void AppSettings::setDeviceID(const std::optional<QString> &value)
{
    // Compares the optionals, so none and an empty string are different values, and going from one
    // to the other is a change.
    if (value == deviceID_)
        return storeAgain(kReceiverDeviceIDKey, value ? std::optional<QVariant>(*value) : std::nullopt);
    deviceID_ = value;
    store(kReceiverDeviceIDKey, value ? std::optional<QVariant>(*value) : std::nullopt);
    Q_EMIT deviceIDChanged();
}

double AppSettings::maxVolumeDB() const
{
    // The member keeps whatever was assigned, NaN or infinity included; the default is put in its
    // place only here, on reading.
    return std::isfinite(maxVolumeDB_) ? maxVolumeDB_ : kDefaultMaxVolumeDB;
}

void AppSettings::setMaxVolumeDB(double value)
{
    // NaN compares unequal to everything, itself included, so assigning it always notifies.
    if (value == maxVolumeDB_)
        return storeAgain(kMaxVolumeDBKey, value);
    maxVolumeDB_ = value;
    store(kMaxVolumeDBKey, value);
    Q_EMIT maxVolumeDBChanged();
}

void AppSettings::setSpotifyClientID(const QString &value)
{
    if (value == spotifyClientID_)
        return storeAgain(kSpotifyClientIDKey, value);
    spotifyClientID_ = value;
    store(kSpotifyClientIDKey, value);
    Q_EMIT spotifyClientIDChanged();
}

} // namespace tw
