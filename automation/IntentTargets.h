#pragma once
// IntentTargets: what an intent run reaches — the receiver control (the controller's adapter),
// the user's volume cap, and the API server's scenes. The application's targets come from
// APIController::shared(); tests give their own.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tw {

class ReceiverControl;

class IntentTargets {
public:
    virtual ~IntentTargets() = default;

    virtual ReceiverControl &control() = 0;
    // The user's maximum volume in dB, read at this moment.
    virtual double maxVolumeDb() = 0;
    // Runs the stored scene of that name in the main zone (a scene's own zone wins); returns
    // the name of the scene that ran, as the server reports it.
    virtual QCoro::Task<QString> runScene(QString name) = 0;
    // The stored scenes' names, in the server's order.
    virtual QCoro::Task<QStringList> sceneNames() = 0;
};

// Yields the targets of this moment, or null while the application is still starting; may throw
// the refusal of a moment without targets that is not the start (Tonewick quitting).
using IntentTargetsProvider = std::function<std::shared_ptr<IntentTargets>()>;

// The application's provider: the targets of APIController::shared(), or null while unset;
// throws quittingRefusal() once that controller has quit.
std::shared_ptr<IntentTargets> sharedControllerTargets();

} // namespace tw
