/*
 * Turns the state of the audio forwarder and the selected zone into words and buttons, and carries
 * a button's action back to the store. MacAudioFacts::of takes a snapshot, and make maps it to a
 * presentation without touching the store, so it can be run on facts filled in by hand.
 * watchMacAudio ties a view's refresh to the signals behind those facts; a fact drawn from a new
 * source needs its signal connected there too.
 */
#include "ui/NowPlaying/MacAudioPresentation.h"

#include "macaudio/AirPlayInputSelection.h"
#include "macaudio/MacAudioForwarder.h"
#include "platform/DesktopApps.h"
#include "store/LaunchOptions.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/ShownRefresh.h"

#include <array>
#include <charconv>

namespace tw {
namespace {
const QString kActiveLabel = QStringLiteral("AIRPLAY FROM COMPUTER");

// std::to_chars knows no locale, so the separator is a point on every desktop, and 2 becomes
// "2.0".
QString oneDecimal(double v)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                      std::chars_format::fixed, 1);
    // std::to_chars writes no terminating zero, so the length has to come from the returned end
    // pointer.
    return QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
}

QString streamingSubtitle(const MacAudioFacts &facts)
{
    // Missing sound outranks the delay, which is left out then. A note goes in front of either
    // text, parted from it by a space.
    QString detail;
    if (facts.noSignal) {
        detail = QStringLiteral("No sound from this computer yet. Play something, or choose Tonewick AirPlay "
                                "under Sound Settings → Output.");
    } else {
        const QString delay = facts.playbackLatency
                                  ? QStringLiteral("About %1 s behind the computer").arg(oneDecimal(*facts.playbackLatency))
                                  : QStringLiteral("Slightly behind the computer");
        detail = delay + QStringLiteral(" · Computer speakers stay silent while sending");
    }
    return facts.note ? *facts.note + QLatin1Char(' ') + detail : detail;
}
} // namespace

MacAudioFacts MacAudioFacts::of(const ReceiverStore &store)
{
    const MacAudioForwarder &forwarder = store.macAudio();
    const std::optional<ZoneStatus> status = store.currentStatus();
    // Filled by position, so the order must follow the fields of MacAudioFacts. Neighbours such as
    // note and receiverName share a type, and swapping them would still compile.
    return {forwarder.state(),
            forwarder.note(),
            forwarder.receiverName(),
            forwarder.playbackLatency(),
            forwarder.noSignal(),
            forwarder.timing().reconnectDelays.size(),
            forwarder.backend().isSupported(),
            status && status->isOnWithInput(QLatin1String(kAirPlayInputID)),
            store.networkName()};
}

std::optional<MacAudioPresentation> MacAudioPresentation::make(const MacAudioFacts &facts)
{
    // The name held by the forwarder wins over the store's network name, and an empty network name
    // counts as none.
    QString name = QStringLiteral("the receiver");
    if (facts.receiverName)
        name = *facts.receiverName;
    else if (facts.networkName && !facts.networkName->isEmpty())
        name = *facts.networkName;

    using Kind = MacAudioForwarder::State::Kind;
    const MacAudioForwarder::State &state = facts.state;
    switch (state.kind) {
    case Kind::preparing:
        return MacAudioPresentation{kActiveLabel, QStringLiteral("Getting ready to send this computer's audio"),
                                    state.text + QStringLiteral("…"), {Action::stop}, false};
    // The total is the number of reconnect delays in the forwarder's timing: with three delays,
    // the second attempt reads "Attempt 2 of 3."
    case Kind::reconnecting:
        return MacAudioPresentation{kActiveLabel, QStringLiteral("Reconnecting to ") + name,
                                    QStringLiteral("Attempt %1 of %2. Nothing is being sent.")
                                        .arg(state.attempt)
                                        .arg(facts.reconnectAttempts),
                                    {Action::stop}, false};
    case Kind::failed: {
        // Trying again cannot help a backend that is not supported, so exactly one of the two is
        // offered: the retry button or the sound settings.
        const bool supported = facts.supported;
        return MacAudioPresentation{kActiveLabel, QStringLiteral("Computer audio not sent"), state.text,
                                    supported ? QList<Action>{Action::retry} : QList<Action>{}, !supported};
    }
    case Kind::streaming:
        return MacAudioPresentation{kActiveLabel, QStringLiteral("Sending this computer's audio to ") + name,
                                    streamingSubtitle(facts), {Action::stop}, false};
    // Only the idle case looks at the zone; a session in another state is shown whatever input the
    // zone is on. A note from the forwarder replaces the general hint.
    case Kind::idle:
        if (!facts.zoneOnAirPlay)
            return std::nullopt;
        return MacAudioPresentation{
            QStringLiteral("AIRPLAY"), QStringLiteral("Not sending this computer's audio"),
            facts.note.value_or(QStringLiteral("Other AirPlay devices can play here, or send this computer's audio.")),
            {Action::start}, false};
    }
    // The switch has no default, so a compiler can warn when a new kind is left out.
    return std::nullopt;
}

QString MacAudioPresentation::actionText(Action action)
{
    switch (action) {
    case Action::stop: return QStringLiteral("Stop");
    case Action::retry: return QStringLiteral("Try Again");
    case Action::start: return QStringLiteral("Send Computer Audio");
    }
    return {};
}

QString MacAudioPresentation::actionSymbol(Action action)
{
    switch (action) {
    case Action::stop: return QStringLiteral("stop.fill");
    case Action::retry: return QStringLiteral("arrow.clockwise");
    case Action::start: return QStringLiteral("airplay.audio");
    }
    return {};
}

void performMacAudioAction(ReceiverStore &store, MacAudioPresentation::Action action)
{
    if (action == MacAudioPresentation::Action::stop)
        store.macAudio().stop(kMacAudioStopNote, false);
    else
        store.startMacAudio();
}

void openSoundSettings(const ReceiverStore &store)
{
    // One flag is enough to keep the desktop's window closed, so a store with ordinary launch
    // options still opens nothing when the current options say tests are running.
    if (store.launch().mock || store.launch().isRunningTests || LaunchOptions::current().isRunningTests)
        return;
    openDesktopSoundSettings();
}

ShownRefresh *watchMacAudio(ReceiverStore &store, QWidget *view, std::function<void()> refresh, bool hidesItself)
{
    MacAudioForwarder &forwarder = store.macAudio();
    // A view that hides itself cannot wait for its own showing: the change that should bring it
    // back would go unheard. The container's visibility decides for it instead.
    auto *shown = new ShownRefresh(view, std::move(refresh),
                                   hidesItself ? ShownRefresh::Gate::container : ShownRefresh::Gate::view);
    QObject::connect(&store, &ReceiverStore::changed, shown, &ShownRefresh::request);
    // The braced list needs one common type, so a signal with a different signature must be
    // connected separately. As shown is the receiver, Qt drops these connections when it is
    // destroyed.
    for (auto signal : {&MacAudioForwarder::stateChanged, &MacAudioForwarder::noteChanged,
                        &MacAudioForwarder::receiverNameChanged, &MacAudioForwarder::playbackLatencyChanged,
                        &MacAudioForwarder::noSignalChanged})
        QObject::connect(&forwarder, signal, shown, &ShownRefresh::request);
    return shown;
}

} // namespace tw
