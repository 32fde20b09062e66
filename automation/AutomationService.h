#pragma once
// AutomationService: the intents on the session bus — object /com/plomet/Tonewick, interface
// com.plomet.Tonewick.Automation1. Each intent method answers with its dialog or with an
// error named after the intent's error, whose message is the error's sentence.
//
// The application creates one and calls publish() before it claims the bus name, so a call
// that activated Tonewick finds the object (it answers NotReady until start-up is done).

#include "automation/IntentRunner.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace tw {

class AutomationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.plomet.Tonewick.Automation1")
public:
    explicit AutomationService(QDBusConnection bus, IntentRunner runner = IntentRunner(),
                               QObject *parent = nullptr);
    ~AutomationService() override;

    // Registers the object on the bus; false (logged) when the bus refuses it.
    bool publish();

public Q_SLOTS:
    // Intents; each returns its dialog. zone: "main" or "zone2" (titles and synonyms too);
    // power: "on" or "standby" ("off" too).
    Q_SCRIPTABLE QString SetPower(const QString &power, const QString &zone);
    Q_SCRIPTABLE QString SetVolume(double db, const QString &zone);
    Q_SCRIPTABLE QString Mute(bool muted, const QString &zone);
    Q_SCRIPTABLE QString SwitchInput(const QString &input, const QString &zone);
    Q_SCRIPTABLE QString SetSoundMode(const QString &mode);
    Q_SCRIPTABLE QString RunScene(const QString &scene);

    // Entity queries: every name, or those matching typed text.
    Q_SCRIPTABLE QStringList SuggestedInputs();
    Q_SCRIPTABLE QStringList InputsMatching(const QString &text);
    Q_SCRIPTABLE QStringList SuggestedSoundModes();
    Q_SCRIPTABLE QStringList SoundModesMatching(const QString &text);
    Q_SCRIPTABLE QStringList SuggestedScenes();
    Q_SCRIPTABLE QStringList ScenesMatching(const QString &text);

private:
    bool zoneArgument(const QString &text, ZoneOption *zone);
    template <typename T>
    void answerLater(QCoro::Task<T> work, const char *what);

    QDBusConnection bus_;
    IntentRunner runner_;
    bool published_ = false;
};

} // namespace tw
