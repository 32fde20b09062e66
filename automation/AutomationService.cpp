/*
 * Offers the intents on the session bus and answers each call asynchronously. A slot checks the
 * arguments it can judge itself, hands the runner's coroutine to answerLater() and returns an
 * empty value that never reaches the caller. A detached sendAnswer() then waits for the work and
 * sends either its value or a named error. publish() has to succeed before calls can arrive, and
 * the destructor takes back what it registered.
 */
#include "automation/AutomationService.h"

#include "automation/AutomationBus.h"
#include "automation/IntentFailure.h"
#include "platform/Detached.h"
#include "platform/Outcome.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QVariant>

namespace tw {
namespace {

Q_LOGGING_CATEGORY(lcAutomation, "com.plomet.Tonewick.automation", QtWarningMsg)

// Awaits the work and sends its answer, or its failure as an error reply.
template <typename T>
QCoro::Task<void> sendAnswer(QDBusConnection bus, QDBusMessage call, QCoro::Task<T> work)
{
    // Outcome holds either a value or a failure, so a throwing intent still ends in a reply. The
    // bus and the call are held by value because the slot has returned long before this resumes.
    const Outcome<T> answer = co_await outcomeOf(std::move(work));
    if (answer.value) {
        bus.send(call.createReply(QVariant::fromValue(*answer.value)));
    } else {
        const IntentFailure failure = describeIntentFailure(answer.failure);
        bus.send(call.createErrorReply(AutomationBus::errorPrefix() + failure.name, failure.sentence));
    }
}

} // namespace

AutomationService::AutomationService(QDBusConnection bus, IntentRunner runner, QObject *parent)
    : QObject(parent), bus_(std::move(bus)), runner_(std::move(runner))
{
}

AutomationService::~AutomationService()
{
    // Without a successful publish() the path is not ours to unregister.
    if (published_)
        bus_.unregisterObject(AutomationBus::objectPath());
}

bool AutomationService::publish()
{
    // A repeated call must not reach registerObject(), which refuses a path that is already taken.
    if (published_)
        return true;
    if (!bus_.isConnected()) {
        qCWarning(lcAutomation) << "no session bus; the automation interface is not offered";
        return false;
    }
    // Exports the Q_SCRIPTABLE slots alone, so another public slot stays off the bus unless it is
    // marked.
    published_ = bus_.registerObject(AutomationBus::objectPath(), this,
                                     QDBusConnection::ExportScriptableSlots);
    if (!published_)
        qCWarning(lcAutomation) << "could not publish the automation interface:" << bus_.lastError().message();
    return published_;
}

template <typename T>
void AutomationService::answerLater(QCoro::Task<T> work, const char *what)
{
    // Set before the slot returns, or QtDBus would send the slot's empty return value as the
    // answer. connection() and message() hold only during the call, hence they are fetched here
    // and passed along.
    setDelayedReply(true);
    spawnDetached(sendAnswer<T>(connection(), message(), std::move(work)), QString::fromLatin1(what));
}

// On false the error reply has already gone out and QtDBus ignores the slot's return value, so the
// slot must just return and send nothing more.
bool AutomationService::zoneArgument(const QString &text, ZoneOption *zone)
{
    if (const auto option = zoneOptionFromText(text)) {
        *zone = *option;
        return true;
    }
    sendErrorReply(QDBusError::InvalidArgs,
                   QStringLiteral("Unknown zone \"%1\": use main or zone2.").arg(text));
    return false;
}

QString AutomationService::SetPower(const QString &power, const QString &zone)
{
    // Power is judged before the zone: when both are wrong the caller gets one error, about power,
    // since a call may be answered only once.
    const auto option = powerOptionFromText(power);
    if (!option) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Unknown power \"%1\": use on or standby.").arg(power));
        return {};
    }
    ZoneOption z;
    if (zoneArgument(zone, &z))
        answerLater(runner_.setPower(*option, z), "SetPower");
    return {};
}

QString AutomationService::SetVolume(double db, const QString &zone)
{
    // Only the zone is checked here; db goes to the runner as it came.
    ZoneOption z;
    if (zoneArgument(zone, &z))
        answerLater(runner_.setVolume(db, z), "SetVolume");
    return {};
}

QString AutomationService::Mute(bool muted, const QString &zone)
{
    ZoneOption z;
    if (zoneArgument(zone, &z))
        answerLater(runner_.mute(muted, z), "Mute");
    return {};
}

QString AutomationService::SwitchInput(const QString &input, const QString &zone)
{
    ZoneOption z;
    if (zoneArgument(zone, &z))
        answerLater(runner_.switchInput(input, z), "SwitchInput");
    return {};
}

QString AutomationService::SetSoundMode(const QString &mode)
{
    answerLater(runner_.setSoundMode(mode), "SetSoundMode");
    return {};
}

QString AutomationService::RunScene(const QString &scene)
{
    answerLater(runner_.runScene(scene), "RunScene");
    return {};
}

QStringList AutomationService::SuggestedInputs()
{
    answerLater(runner_.suggestedInputs(), "SuggestedInputs");
    return {};
}

QStringList AutomationService::InputsMatching(const QString &text)
{
    answerLater(runner_.inputsMatching(text), "InputsMatching");
    return {};
}

QStringList AutomationService::SuggestedSoundModes()
{
    answerLater(runner_.suggestedSoundModes(), "SuggestedSoundModes");
    return {};
}

QStringList AutomationService::SoundModesMatching(const QString &text)
{
    answerLater(runner_.soundModesMatching(text), "SoundModesMatching");
    return {};
}

QStringList AutomationService::SuggestedScenes()
{
    answerLater(runner_.suggestedScenes(), "SuggestedScenes");
    return {};
}

QStringList AutomationService::ScenesMatching(const QString &text)
{
    answerLater(runner_.scenesMatching(text), "ScenesMatching");
    return {};
}

} // namespace tw
