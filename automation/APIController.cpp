#include "automation/APIController.h"

#include <QSettings>

namespace tw {
namespace {
APIController *sharedController = nullptr;
} // namespace

APIController::APIController(ReceiverStore &store, QSettings &defaults)
    : store_(&store), defaults_(&defaults)
{
}

APIController::~APIController() = default;

std::unique_ptr<APIController> APIController::make(ReceiverStore &store, QSettings &defaults)
{
    return std::unique_ptr<APIController>(new APIController(store, defaults));
}

APIController *APIController::shared()
{
    return sharedController;
}

void APIController::setShared(APIController *controller)
{
    sharedController = controller;
}

QString APIController::statusText() const
{
    return statusText(state_);
}

QString APIController::statusText(const State &state)
{
    switch (state.kind) {
    case State::Kind::running:
        return QStringLiteral("API running at ") + state.text;
    case State::Kind::failed:
        return QStringLiteral("API error: ") + state.text;
    case State::Kind::off:
        return QStringLiteral("API off");
    case State::Kind::starting:
        return QStringLiteral("API starting\u2026");
    }
    return {};
}

QCoro::Task<void> APIController::apply()
{
    setState(State::off());
    co_return;
}

void APIController::setState(State state)
{
    const bool changed = !(state == state_);
    state_ = std::move(state);
    if (changed)
        Q_EMIT stateChanged();
}

} // namespace tw
