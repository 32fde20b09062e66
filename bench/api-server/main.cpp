// The API server of the benchmark: the real server and router over a scripted receiver that
// answers at once. Prints the port, then serves until killed.
//   api_server <port> <token>
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "ReceiverAPI/ReceiverControl.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace tw;

class ScriptedControl : public ReceiverControl {
public:
    QCoro::Task<ReceiverStatus> status(ReceiverAPI::Zone zone) override
    {
        co_return ReceiverStatus{zone, ReceiverAPI::PowerState::on, -40.5, false, QStringLiteral("HDMI 1"),
                                 QStringLiteral("Straight"), 0.0, 1.5, std::nullopt, std::nullopt};
    }
    QCoro::Task<void> setPower(ReceiverAPI::PowerState, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setVolume(double, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> stepVolume(VolumeStepDirection, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setMute(bool, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setInput(QString, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setSoundMode(QString, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setTone(std::optional<double>, std::optional<double>, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setSubwoofer(double, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> playback(ReceiverAPI::PlaybackAction, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<QStringList> inputs(ReceiverAPI::Zone) override { co_return QStringList{QStringLiteral("HDMI 1")}; }
    QCoro::Task<QStringList> soundModes(ReceiverAPI::Zone) override { co_return QStringList{QStringLiteral("Straight")}; }
    QCoro::Task<double> volumeCapDb(ReceiverAPI::Zone) override { co_return -10.0; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <port> <token>\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    ReceiverAPIConfiguration configuration;
    configuration.port = static_cast<quint16>(QString::fromLocal8Bit(argv[1]).toUInt());
    auto server = std::make_unique<ReceiverAPIServer>(
        std::make_shared<ScriptedControl>(), configuration,
        std::make_shared<InMemoryTokenStore>(QString::fromLocal8Bit(argv[2])),
        std::make_shared<FileSceneStore>(dir.filePath(QStringLiteral("scenes.json"))));
    std::printf("%u\n", unsigned(server->startNow()));
    std::fflush(stdout);
    return app.exec();
}
