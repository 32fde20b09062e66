#pragma once
// The Spotify store over the fixture Spotify service and a receiver store connected to the
// fixture receiver, with the receiver store's virtual clock, a sleep that only records, a
// recording hand-off opener, and gates that hold a chosen service answer until the test lets
// it go (so late answers arrive in an order the test decides, never by timing).
#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyHandoff.h"
#include "spotify/SpotifyStore.h"
#include "store/MockReceiver.h"
#include "tests/store/StoreTestSupport.h"

#include <QCoroSignal>
#include <QHash>
#include <QPointer>

#include <memory>

namespace tw::test {

// Holds whoever passes it until it is opened.
class Gate : public QObject {
    Q_OBJECT
public:
    void open()
    {
        isOpen = true;
        Q_EMIT opened();
    }
    bool isOpen = false;
    int waiting = 0;
Q_SIGNALS:
    void opened();
};

inline QCoro::Task<void> pass(QPointer<Gate> gate)
{
    if (!gate || gate->isOpen)
        co_return;
    ++gate->waiting;
    co_await qCoro(gate.data(), &Gate::opened);
    if (gate)
        --gate->waiting;
}

// Records what the hand-off would open; Spotify counts as not installed.
class RecordingOpener : public SpotifyOpening {
public:
    mutable QList<SpotifyHandoffTarget> opened;
    std::optional<QUrl> applicationURL(const QString &) const override { return std::nullopt; }
    void open(const SpotifyHandoffTarget &target) const override { opened.append(target); }
};

struct SpotifyStoreRig {
    explicit SpotifyStoreRig(bool signedIn = true)
    {
        storeRig.storeOptions.transport = receiver;
        storeRig.storeOptions.spotifyOpener = opener;
        store = &storeRig.make();
        await(store->connect(store->now()));
        service = std::make_shared<MockSpotifyService>(signedIn, [this] { return store->networkName(); });
        service->afterPlaybackRead = [this] { return passHeld(QStringLiteral("playbackState")); };
        service->beforeSeek = [this] { return passHeld(QStringLiteral("seek")); };
        service->beforeAnswer = [this](QString operation) { return passHeld(std::move(operation)); };
        spotify = std::make_unique<SpotifyStore>(*store, service, [this](double seconds, CancelToken token) {
            return recordSleep(seconds, std::move(token));
        });
    }
    ~SpotifyStoreRig()
    {
        // Whatever a test left waiting runs to its end before the store goes.
        for (const auto &gates : std::as_const(held))
            for (Gate *gate : gates)
                gate->open();
    }

    // The next answer of `operation` ("playbackState", "seek", "devices", "myPlaylists",
    // "search", the page loads) waits at the returned gate.
    Gate &holdNext(const QString &operation)
    {
        gates.push_back(std::make_unique<Gate>());
        held[operation].append(gates.back().get());
        return *gates.back();
    }
    QCoro::Task<void> passHeld(QString operation)
    {
        ++answers[operation];
        if (held.value(operation).isEmpty())
            co_return;
        co_await pass(held[operation].takeFirst());
    }
    QCoro::Task<void> recordSleep(double seconds, CancelToken token)
    {
        sleeps.append(seconds);
        if (onSleep)
            onSleep();
        (void)token;
        co_return;
    }

    // The selected zone's status, edited.
    template <class Edit>
    void editZone(Edit edit)
    {
        store->editZoneStatus(store->selectedZone(), edit);
    }
    void setInput(const QString &input)
    {
        editZone([&input](ZoneStatus &status) { status.input = input; });
    }
    // What the fixture receiver's network status reports, read by the store.
    void setNetworkName(const std::optional<QString> &name)
    {
        // Set or cleared by hand: no copy of an empty optional, which GCC 12 misreads at -O1.
        if (name)
            receiver->networkStatus.networkName = *name;
        else
            receiver->networkStatus.networkName.reset();
        await(store->connect(store->now()));
    }
    // The fixture receiver shows another track, and the store reads it.
    void changeReceiverTrack(const QString &track)
    {
        receiver->playInfo.track = track;
        await(store->refresh(YXCEvent::Refresh::playInfo()));
    }
    // The calls of one kind the service logged.
    QList<MockSpotifyCall> calls(MockSpotifyCall::Kind kind) const
    {
        QList<MockSpotifyCall> found;
        for (const MockSpotifyCall &call : service->calls)
            if (call.kind == kind)
                found.append(call);
        return found;
    }
    // The input commands the fixture receiver was sent.
    QStringList inputCommands() const
    {
        QStringList found;
        for (const YXCCommand &command : receiver->performed)
            if (command.path().endsWith(QLatin1String("setInput")))
                found.append(command.queryItems().value(0).second);
        return found;
    }

    std::shared_ptr<MockReceiver> receiver = std::make_shared<MockReceiver>(true);
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    StoreRig storeRig;
    ReceiverStore *store = nullptr;
    std::shared_ptr<MockSpotifyService> service;
    std::unique_ptr<SpotifyStore> spotify;
    QList<double> sleeps;
    std::function<void()> onSleep;
    std::vector<std::unique_ptr<Gate>> gates;
    QHash<QString, QList<Gate *>> held;
    QHash<QString, int> answers; // answers given, by operation
};

} // namespace tw::test
