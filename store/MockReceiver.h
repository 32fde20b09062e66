#pragma once
// MockReceiver: a receiver that lives in memory, answering from the fixture replies compiled
// into the program, remembering every command and applying it to its own state, so that
// the whole application runs without hardware ("--mock").

#include "receiver/DeviceInfo.h"
#include "receiver/Features.h"
#include "receiver/NameText.h"
#include "receiver/NetworkStatus.h"
#include "receiver/PlayInfo.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/SignalInfo.h"
#include "receiver/ZoneStatus.h"
#include "store/FixtureLoader.h"

#include <QByteArray>
#include <QList>

#include <map>
#include <optional>

namespace tw {

// The album-art path of the playing scenario, and the side of its drawn image.
inline constexpr auto kMockAlbumArtPath = "/YamahaRemoteControl/AlbumART/mock.png";
inline constexpr int kMockAlbumArtSide = 400;
// The address the fixture receiver goes by where one is named (a computer-audio session): it
// answers fixture mode whatever address the settings hold, or none.
inline constexpr auto kMockReceiverHost = "mock";

class MockReceiver final : public ReceiverTransport {
public:
    // Loads the seven fixtures; with playing set, applies the playing scenario.
    explicit MockReceiver(bool playing);

    bool isReadOnly() const override { return false; }
    QCoro::Task<QByteArray> fetchData(YXCCommand command) override;
    QCoro::Task<void> send(YXCCommand command) override;
    QCoro::Task<void> subscribe(quint16 port) override;
    QCoro::Task<std::optional<QImage>> albumArt(QString path) override;

    // State changes used by the initialiser, send and the launch variants.
    void playScenario();
    void setVolumeDB(Zone zone, double dB);
    void enableSurroundAI();
    // Applies one command to the state (what send does after recording it).
    void apply(const YXCCommand &command);

    // The cover of the playing scenario, drawn (a dusk sun over dark ground).
    static QImage drawArtwork(int side);

    QList<YXCCommand> performed;
    QList<quint16> registeredPorts;
    DeviceInfo deviceInfo;
    Features features;
    NameText names;
    std::map<Zone, ZoneStatus> status; // always holds main and zone2
    PlayInfo playInfo;
    SignalInfo signalInfo;
    NetworkStatus networkStatus;

private:
    // The reply bytes of a read that is made again and again (status, play info), encoded
    // anew only when its model has changed.
    template <class T>
    struct EncodedReply {
        std::optional<T> model;
        QByteArray bytes;
        const QByteArray &of(const T &current);
    };
    std::map<Zone, EncodedReply<ZoneStatus>> encodedStatus_;
    EncodedReply<PlayInfo> encodedPlayInfo_;
};

} // namespace tw
