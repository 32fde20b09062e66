// The store's side of sending the computer's audio: which back end the forwarder gets, starting
// a session for the selected zone, stopping it when the user picks another input, and passing
// the sending zone's status on.

#include "macaudio/LiveForwardingBackend.h"
#include "macaudio/MacAudioForwarder.h"
#include "macaudio/MockForwardingBackend.h"
#include "macaudio/TransportVolumeControl.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/VolumeScale.h"
#include "store/MockReceiver.h"
#include "store/ReceiverStore.h"
#include "store/StoreErrors.h"
#include "store/StoreInputSelection.h"

namespace tw {
namespace {

// The transport is taken by value, so this coroutine keeps its own share of it while the read is
// awaited, whatever the store does with its transport meanwhile.
QCoro::Task<std::optional<QString>> currentInputOf(std::shared_ptr<ReceiverTransport> transport, Zone zone)
{
    TransportVolumeControl control(std::move(transport), zone);
    co_return co_await control.currentInput();
}

const QString kReadOnlyRefusal = QStringLiteral("Read-only mode: AirPlay was not selected and no computer audio was sent.");
// Begins with a space because it is appended to a finished sentence. It must stay defined above
// kNotConnectedRefusal, which is built from it during start-up in the order of definition.
const QString kNothingSent = QStringLiteral(" No computer audio was sent.");
const QString kNotConnectedRefusal = QStringLiteral("Connect to the receiver first.") + kNothingSent;

} // namespace

std::shared_ptr<AudioForwardingBackend> ReceiverStore::makeForwardingBackend(const LaunchOptions &launch)
{
    if (!launch.mock && !launch.isTestRun())
        return std::make_shared<LiveForwardingBackend>(&ReceiverStore::logMacAudio);
    // A scenario that is absent or that parseScenario does not recognise ends as ok.
    const auto scenario = launch.mockAirPlay ? MockForwardingBackend::parseScenario(*launch.mockAirPlay)
                                             : std::nullopt;
    return std::make_shared<MockForwardingBackend>(scenario.value_or(MockForwardingBackend::Scenario::ok));
}

// The user's limit is kept in decibels while the session takes raw steps, so it goes through the
// zone's own scale. Without a scale there is no cap value to give, and the target's capRaw stays
// empty.
std::optional<qint64> ReceiverStore::macAudioCapRaw(Zone zone) const
{
    const auto scale = volumeScale(zone);
    if (!scale)
        return std::nullopt;
    return scale->rawStep(scale->cappedDB(settings_->maxVolumeDB()));
}

QString ReceiverStore::macAudioReceiverName(Zone zone) const
{
    // An empty name counts as no name here and below, so the user never reads a sentence with a
    // gap in it.
    if (networkName_ && !networkName_->isEmpty())
        return *networkName_;
    if (const std::optional<NameText> &names = receiver_.names()) {
        if (const auto own = names->zoneName(zone); own && !own->isEmpty())
            return *own;
    }
    return QStringLiteral("the receiver");
}

void ReceiverStore::startMacAudio()
{
    const Zone zone = selectedZone_;
    // In fixture mode the fixture receiver is the one connected, set up or not.
    const QString host = launch_.mock ? QString::fromLatin1(kMockReceiverHost) : settings_->host();
    if (macAudio_->state().isActive() && macAudioZone_ == zone && macAudioHost_ == host)
        return; // this session already serves the zone and the receiver
    // The first reason that applies is the one shown: a read-only transport is named even when the
    // device check refuses the receiver too.
    const std::optional<QString> refusal = [&]() -> std::optional<QString> {
        if (transport_ && transport_->isReadOnly())
            return kReadOnlyRefusal;
        if (refusesReceiver())
            return ReceiverStoreError::deviceMismatch().errorDescription() + kNothingSent;
        if (host.isEmpty() || !connection_.isConnected() || !transport_)
            return kNotConnectedRefusal;
        return std::nullopt;
    }();
    if (refusal) {
        // Stopped first and marked failed afterwards, so that the refusal is the state set last.
        macAudio_->stop(std::nullopt, false);
        macAudio_->setState(MacAudioForwarder::State::failed(*refusal));
        return;
    }
    // Recorded before the start, because status updates look up the sending zone here. The session
    // keeps this zone when the user later selects another one.
    macAudioZone_ = zone;
    macAudioHost_ = host;
    ForwardingTarget target;
    target.host = host;
    target.receiverName = macAudioReceiverName(zone);
    target.capRaw = macAudioCapRaw(zone);
    target.control = std::make_shared<TransportVolumeControl>(transport_, zone);
    // Captures its own share of the transport and no pointer to the store, so it goes on asking
    // the receiver this session was started for.
    target.currentInput = [transport = transport_, zone] { return currentInputOf(transport, zone); };
    macAudio_->start(target, airPlayInputSelection(*this));
}

void ReceiverStore::stopMacAudio(const QString &inputID)
{
    if (macAudio_->state() == MacAudioForwarder::State::idle() && !macAudio_->note())
        return;
    // Nothing is being sent, but a state other than idle or an old note is left over: it is
    // cleared without telling the user that something stopped.
    if (!macAudio_->state().isActive()) {
        macAudio_->stop(std::nullopt, false);
        return;
    }
    std::optional<QString> name;
    if (const std::optional<NameText> &names = receiver_.names())
        name = NameText::textForID(inputID, names->inputList);
    // An input without a known name is given by its id: "hdmi1" reads "Stopped: you chose hdmi1."
    macAudio_->stop(QStringLiteral("Stopped: you chose %1.").arg(name.value_or(inputID)), false);
}

void ReceiverStore::updateMacAudioForStatus()
{
    if (!macAudio_ || !macAudio_->state().isActive())
        return;
    if (!macAudioZone_)
        return;
    const std::optional<ZoneStatus> status = receiver_.zoneStatus(*macAudioZone_);
    if (!status)
        return;
    // A status that does not tell the power is passed on as unknown, not as off.
    std::optional<bool> powerOn;
    if (status->power)
        powerOn = status->isOn();
    macAudio_->receiverDidChange(status->input, powerOn);
}

} // namespace tw
