#include "store/AppSettings.h"

#include "platform/SettingsValues.h"

#include <cmath>

namespace tw {
namespace {

const QString key(const char *name)
{
    return QString::fromLatin1(name);
}

std::optional<QString> readString(const QSettings &defaults, const char *name)
{
    const QVariant value = defaults.value(key(name));
    if (!value.isValid() || value.typeId() == QMetaType::QStringList
        || value.typeId() == QMetaType::QVariantList || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

// A stored value is a cap only when it reads as a finite number; anything else (absent,
// text, nan, inf) is the default, so every reader of the cap agrees on one number.
double readMaxVolume(const QSettings &defaults)
{
    const QVariant value = defaults.value(key(kMaxVolumeDBKey));
    if (!value.isValid())
        return kDefaultMaxVolumeDB;
    bool ok = false;
    const double number = value.typeId() == QMetaType::QString
        ? value.toString().trimmed().toDouble(&ok)
        : value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : kDefaultMaxVolumeDB;
}

} // namespace

AppSettings::AppSettings(QSettings &defaults, QObject *parent) : QObject(parent), defaults_(&defaults)
{
    frontPanelDisplay_ = readBoolSetting(defaults, kFrontPanelDisplayKey, kDefaultFrontPanelDisplay);
    deviceID_ = readString(defaults, kReceiverDeviceIDKey);
    host_ = readString(defaults, kReceiverHostKey).value_or(QString());
    maxVolumeDB_ = readMaxVolume(defaults);
    spotifyClientID_ =
        readString(defaults, kSpotifyClientIDKey).value_or(QString::fromLatin1(kBuiltInSpotifyClientID));
}

void AppSettings::setFrontPanelDisplay(bool value)
{
    const bool changed = value != frontPanelDisplay_;
    frontPanelDisplay_ = value;
    defaults_->setValue(key(kFrontPanelDisplayKey), value);
    if (changed)
        Q_EMIT frontPanelDisplayChanged();
}

void AppSettings::setHost(const QString &value)
{
    const bool changed = value != host_;
    host_ = value;
    defaults_->setValue(key(kReceiverHostKey), value);
    if (changed)
        Q_EMIT hostChanged();
}

void AppSettings::setDeviceID(const std::optional<QString> &value)
{
    const bool changed = value != deviceID_;
    deviceID_ = value;
    if (value)
        defaults_->setValue(key(kReceiverDeviceIDKey), *value);
    else
        defaults_->remove(key(kReceiverDeviceIDKey));
    if (changed)
        Q_EMIT deviceIDChanged();
}

double AppSettings::maxVolumeDB() const
{
    return std::isfinite(maxVolumeDB_) ? maxVolumeDB_ : kDefaultMaxVolumeDB;
}

void AppSettings::setMaxVolumeDB(double value)
{
    // NaN compares unequal to everything, itself included, so assigning it always notifies.
    const bool changed = !(value == maxVolumeDB_);
    maxVolumeDB_ = value;
    defaults_->setValue(key(kMaxVolumeDBKey), value);
    if (changed)
        Q_EMIT maxVolumeDBChanged();
}

void AppSettings::setSpotifyClientID(const QString &value)
{
    const bool changed = value != spotifyClientID_;
    spotifyClientID_ = value;
    defaults_->setValue(key(kSpotifyClientIDKey), value);
    if (changed)
        Q_EMIT spotifyClientIDChanged();
}

} // namespace tw
