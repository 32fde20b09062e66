#pragma once
// IntentRunner: carries out the six intents (set power, set volume, mute, switch input, set
// sound mode, run scene) and the entity queries on the main thread, returning the dialog or
// throwing the intent's error (IntentError, APIError or the receiver's own error).

#include "automation/IntentOptions.h"
#include "automation/IntentTargets.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace tw {

class IntentRunner {
public:
    explicit IntentRunner(IntentTargetsProvider provider = sharedControllerTargets);

    QCoro::Task<QString> setPower(PowerOption power, ZoneOption zone = ZoneOption::main);
    QCoro::Task<QString> setVolume(double db = -40.0, ZoneOption zone = ZoneOption::main);
    QCoro::Task<QString> mute(bool muted = true, ZoneOption zone = ZoneOption::main);
    QCoro::Task<QString> switchInput(QString input, ZoneOption zone = ZoneOption::main);
    QCoro::Task<QString> setSoundMode(QString mode);
    QCoro::Task<QString> runScene(QString scene);

    // The entity queries' name lists, and the names matching typed text.
    QCoro::Task<QStringList> suggestedInputs();
    QCoro::Task<QStringList> suggestedSoundModes();
    QCoro::Task<QStringList> suggestedScenes();
    QCoro::Task<QStringList> inputsMatching(QString typed);
    QCoro::Task<QStringList> soundModesMatching(QString typed);
    QCoro::Task<QStringList> scenesMatching(QString typed);

private:
    // On the main thread: the targets, or IntentError notReady.
    std::shared_ptr<IntentTargets> targets() const;

    IntentTargetsProvider provider_;
};

} // namespace tw
