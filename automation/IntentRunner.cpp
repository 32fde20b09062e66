/*
 * Turns each intent into calls on the receiver control and the sentence that answers it. A run
 * first moves to the main thread, then asks the provider for the targets, checks or resolves its
 * input, and only then sends the command. Failures leave the coroutine as exceptions for the
 * caller to describe; the one exception is zone 2's input listing, whose failure is absorbed.
 */
#include "automation/IntentRunner.h"

#include "automation/IntentError.h"
#include "automation/IntentNames.h"
#include "platform/Outcome.h"
#include "platform/RunOn.h"
#include "ReceiverAPI/ReceiverControl.h"
#include "receiver/VolumeLevels.h"

#include <QThread>

#include <cmath>

namespace tw {
namespace {

ReceiverAPI::Zone apiZone(ZoneOption zone)
{
    return zone == ZoneOption::main ? ReceiverAPI::Zone::main : ReceiverAPI::Zone::zone2;
}

ReceiverAPI::PowerState apiPower(PowerOption power)
{
    return power == PowerOption::on ? ReceiverAPI::PowerState::on : ReceiverAPI::PowerState::standby;
}

// The pointer is taken by value so that the coroutine keeps the targets alive over both requests.
// They run one after the other, and a failure of the main zone's listing ends the task.
QCoro::Task<QStringList> inputNamesOfBothZones(std::shared_ptr<IntentTargets> targets)
{
    const QStringList mainZone = co_await targets->control().inputs(ReceiverAPI::Zone::main);
    // A receiver without a second zone (or one that fails to list it) offers the main zone's inputs.
    const Outcome<QStringList> zone2 = co_await outcomeOf(targets->control().inputs(ReceiverAPI::Zone::zone2));
    // A failed listing leaves zone2.value empty, so the merge adds nothing.
    co_return mergeInputNames(mainZone, zone2.value.value_or(QStringList()));
}

} // namespace

IntentRunner::IntentRunner(IntentTargetsProvider provider) : provider_(std::move(provider)) {}

// Asked anew in each run rather than cached, since the targets can appear or change while the
// application runs. An empty provider and a null result both become notReady; an exception from
// the provider passes through unchanged.
std::shared_ptr<IntentTargets> IntentRunner::targets() const
{
    std::shared_ptr<IntentTargets> found = provider_ ? provider_() : nullptr;
    if (!found)
        throw IntentError::notReady();
    return found;
}

QCoro::Task<QString> IntentRunner::setPower(PowerOption power, ZoneOption zone)
{
    co_await runOnMain();
    // Held in a local so that the targets outlive the awaited call even if the application lets go
    // of them meanwhile.
    const std::shared_ptr<IntentTargets> t = targets();
    co_await t->control().setPower(apiPower(power), apiZone(zone));
    co_return QStringLiteral("Done.");
}

QCoro::Task<QString> IntentRunner::setVolume(double db, ZoneOption zone)
{
    co_await runOnMain();
    const std::shared_ptr<IntentTargets> t = targets();
    // A number that is none compares with nothing: it is no volume at all, neither too loud
    // nor too quiet.
    if (std::isnan(db))
        throw IntentError::notANumber();
    // Snapping comes before the limits, so the checks and their messages concern the value that
    // would be sent. With a cap of -20, -19.8 snaps to -20.0 and passes, while -19.7 snaps to
    // -19.5 and is refused.
    const double v = snapToHalfDb(db);
    const double cap = t->maxVolumeDb();
    // Written as a negation so that a cap that is NaN refuses the volume; v > cap would let it
    // through.
    if (!(v <= cap))
        throw IntentError::aboveCap(v, cap);
    if (!(v >= kLowestVolumeDB))
        throw IntentError::outOfRange(v);
    // The answer quotes the number the control hands back, not v.
    const double sent = co_await t->control().setVolume(v, apiZone(zone));
    co_return QStringLiteral("Volume ") + sentenceDb(sent) + QStringLiteral(" dB.");
}

QCoro::Task<QString> IntentRunner::mute(bool muted, ZoneOption zone)
{
    co_await runOnMain();
    const std::shared_ptr<IntentTargets> t = targets();
    co_await t->control().setMute(muted, apiZone(zone));
    co_return muted ? QStringLiteral("Muted.") : QStringLiteral("Unmuted.");
}

QCoro::Task<QString> IntentRunner::switchInput(QString input, ZoneOption zone)
{
    co_await runOnMain();
    const std::shared_ptr<IntentTargets> t = targets();
    // Only the chosen zone's inputs count here, not the merged list of suggestedInputs(), so a
    // suggested name that just the other zone has can still be refused.
    const QStringList names = co_await t->control().inputs(apiZone(zone));
    const QString resolved = resolveIntentName(input, QStringLiteral("input"), names);
    co_await t->control().setInput(resolved, apiZone(zone));
    co_return QStringLiteral("Switched to ") + resolved + QStringLiteral(".");
}

QCoro::Task<QString> IntentRunner::setSoundMode(QString mode)
{
    co_await runOnMain();
    const std::shared_ptr<IntentTargets> t = targets();
    // Listing and command both use the main zone, as this intent takes no zone.
    const QStringList names = co_await t->control().soundModes(ReceiverAPI::Zone::main);
    const QString resolved = resolveIntentName(mode, QStringLiteral("sound mode"), names);
    co_await t->control().setSoundMode(resolved, ReceiverAPI::Zone::main);
    co_return QStringLiteral("Sound mode ") + resolved + QStringLiteral(".");
}

QCoro::Task<QString> IntentRunner::runScene(QString scene)
{
    co_await runOnMain();
    const std::shared_ptr<IntentTargets> t = targets();
    // The name is passed on unresolved, unlike inputs and sound modes, and the answer uses the
    // name that comes back.
    const QString ran = co_await t->runScene(scene);
    co_return QStringLiteral("Ran ") + ran + QStringLiteral(".");
}

QCoro::Task<QStringList> IntentRunner::suggestedInputs()
{
    co_await runOnMain();
    co_return co_await inputNamesOfBothZones(targets());
}

QCoro::Task<QStringList> IntentRunner::suggestedSoundModes()
{
    co_await runOnMain();
    const std::shared_ptr<IntentTargets> t = targets();
    co_return co_await t->control().soundModes(ReceiverAPI::Zone::main);
}

QCoro::Task<QStringList> IntentRunner::suggestedScenes()
{
    co_await runOnMain();
    const std::shared_ptr<IntentTargets> t = targets();
    co_return co_await t->sceneNames();
}

// Needs no thread hop of its own, because suggestedInputs() makes it. The typed text is taken by
// value since it is read after the await, when a caller's reference might be gone.
QCoro::Task<QStringList> IntentRunner::inputsMatching(QString typed)
{
    const QStringList names = co_await suggestedInputs();
    co_return namesMatching(names, typed);
}

QCoro::Task<QStringList> IntentRunner::soundModesMatching(QString typed)
{
    const QStringList names = co_await suggestedSoundModes();
    co_return namesMatching(names, typed);
}

QCoro::Task<QStringList> IntentRunner::scenesMatching(QString typed)
{
    const QStringList names = co_await suggestedScenes();
    co_return namesMatching(names, typed);
}

} // namespace tw
