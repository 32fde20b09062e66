// The API server of the benchmark: the real server and router over the tests' scripted
// receiver, which answers at once. Prints the port, then serves until killed.
//   api_server <port> <token>
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "tests/fakes/ScriptedReceiverControl.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace tw;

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
    auto receiver = std::make_shared<test::ScriptedReceiverControl>();
    receiver->recording = false;
    receiver->setStatusInEveryZone({ReceiverAPI::Zone::main, ReceiverAPI::PowerState::on, -40.5, false,
                                    QStringLiteral("HDMI 1"), QStringLiteral("Straight"), 0.0, 1.5, std::nullopt,
                                    std::nullopt});
    auto server = std::make_unique<ReceiverAPIServer>(
        receiver, configuration,
        std::make_shared<InMemoryTokenStore>(QString::fromLocal8Bit(argv[2])),
        std::make_shared<FileSceneStore>(dir.filePath(QStringLiteral("scenes.json"))));
    std::printf("%u\n", unsigned(server->startNow()));
    std::fflush(stdout);
    return app.exec();
}
