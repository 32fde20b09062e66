#pragma once
// AppSettings: the user's persistent settings (receiver address and id, volume cap,
// front-panel switch, Spotify client id) over one settings domain. A change is written back at
// once; an assignment of the value already held writes nothing (so a launch that changes
// nothing leaves the file alone) unless that value's own write failed: it is written then.
// Observers hear only real changes.

#include "platform/SettingsKeys.h"

#include <QObject>
#include <QString>

#include <cmath>
#include <optional>

namespace tw {

class SettingsFile;

class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool frontPanelDisplay READ frontPanelDisplay WRITE setFrontPanelDisplay NOTIFY frontPanelDisplayChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(double maxVolumeDB READ maxVolumeDB WRITE setMaxVolumeDB NOTIFY maxVolumeDBChanged)
    Q_PROPERTY(QString spotifyClientID READ spotifyClientID WRITE setSpotifyClientID NOTIFY spotifyClientIDChanged)
public:
    // Reads the five keys from `defaults`, which must outlive this object.
    explicit AppSettings(SettingsFile &defaults, QObject *parent = nullptr);

    SettingsFile &defaults() const { return *defaults_; }

    bool frontPanelDisplay() const { return frontPanelDisplay_; }
    QString host() const { return host_; }
    std::optional<QString> deviceID() const { return deviceID_; }
    // The volume cap in dB. A value that is not a finite number (assigned or stored) reads as
    // the default, so that every reader of the cap agrees and no cap is ever "no cap".
    double maxVolumeDB() const;
    QString spotifyClientID() const { return spotifyClientID_; }

    void setFrontPanelDisplay(bool value);
    void setHost(const QString &value);
    void setDeviceID(const std::optional<QString> &value); // none removes the key
    void setMaxVolumeDB(double value);
    void setSpotifyClientID(const QString &value);

Q_SIGNALS:
    void frontPanelDisplayChanged();
    void hostChanged();
    void deviceIDChanged();
    void maxVolumeDBChanged();
    void spotifyClientIDChanged();
    // The settings that hold for this run only (defaults().unsaved()) changed: a change could
    // not be written to the file, or one that could not is written now.
    void unsavedSettingsChanged();

private:
    void store(const char *key, const std::optional<QVariant> &value);
    void storeAgain(const char *key, const std::optional<QVariant> &value);

    SettingsFile *defaults_;
    bool frontPanelDisplay_ = false;
    QString host_;
    std::optional<QString> deviceID_;
    double maxVolumeDB_ = kDefaultMaxVolumeDB;
    QString spotifyClientID_;
};

} // namespace tw
