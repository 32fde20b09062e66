// The intents' targets in the running application: the shared API controller's adapter, the
// receiver store's volume cap and the API server's scenes.
#include "automation/IntentTargets.h"

#include "automation/APIController.h"
#include "automation/CallerCommands.h"
#include "automation/ReceiverControlAdapter.h"
#include "platform/RunOn.h"
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "store/ReceiverStore.h"

namespace tw {
namespace {

class ControllerIntentTargets : public IntentTargets {
public:
    explicit ControllerIntentTargets(APIController &controller) : controller_(&controller) {}

    ReceiverControl &control() override { return controller_->adapter(); }
    double maxVolumeDb() override { return controller_->adapter().store().settings().maxVolumeDB(); }

    QCoro::Task<QString> runScene(QString name) override
    {
        const SceneRunResult result = co_await controller_->server().runScene(name, ReceiverAPI::Zone::main);
        co_await runOnMain();
        QString ran = result.scene;
        co_return ran;
    }

    // Through the scene service, as a run goes: a scene file that cannot be read is worded
    // alike for both (and as the API words it).
    QCoro::Task<QStringList> sceneNames() override
    {
        const SceneService service = controller_->server().hostScenes();
        const QList<ReceiverScene> scenes = co_await service.list();
        co_await runOnMain();
        QStringList names;
        for (const ReceiverScene &scene : scenes)
            names.append(scene.name);
        co_return names;
    }

private:
    APIController *controller_; // lives for the whole process once shared
};

} // namespace

std::shared_ptr<IntentTargets> sharedControllerTargets()
{
    APIController *controller = APIController::shared();
    // Past the quit nothing is sent any more: a caller is told so, and not to try again soon.
    if (APIController::sharedHasQuit())
        throw quittingRefusal();
    if (!controller)
        return nullptr;
    return std::make_shared<ControllerIntentTargets>(*controller);
}

} // namespace tw
