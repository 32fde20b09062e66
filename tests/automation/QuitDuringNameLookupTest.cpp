// Quitting while the system's resolver is still at work on the receiver's name: the program
// ends cleanly at once and is never held for the resolver's time-out. The real program, in
// network and mount namespaces of the test's own whose resolver asks a name server that never
// answers (a stock resolver's 10 s for each look-up); the test plays that name server. Without
// the privileges for the namespaces it is skipped.
#include "tests/automation/AppUnderTest.h"
#include "tests/support/Await.h"
#include "tests/support/SubprocessTest.h"

#include <QElapsedTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using namespace std::chrono_literals;

constexpr const char *kInsideMarker = "TONEWICK_TEST_SILENT_NAME_SERVER";

void quitsWithoutWaitingForTheResolver()
{
    if (builtProgram(QStringLiteral("tonewick")).isEmpty())
        GTEST_SKIP() << "build tonewick first";
    QUdpSocket nameServer;
    ASSERT_TRUE(nameServer.bind(QHostAddress::LocalHost, 53)) << nameServer.errorString().toStdString();

    AppUnderTest app;
    app.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.plomet.Tonewick.app.info=true"));
    app.writeSettings(QStringLiteral("Tonewick"), {{QStringLiteral("receiverHost"), QStringLiteral("avr.tonewick.test")},
                                                   {QStringLiteral("receiverDeviceID"), QStringLiteral("00A0DE1928A1")}});
    ASSERT_TRUE(app.start({}));
    // The resolver's question has come: a look-up of the receiver's name is under way, and
    // stays so for the resolver's 10 s.
    ASSERT_TRUE(waitUntil([&] { return nameServer.hasPendingDatagrams(); }, 20s)) << app.log().toStdString();
    waitUntil([] { return false; }, 300ms);

    QElapsedTimer quitting;
    quitting.start();
    // AppUnderTest kills what has not ended 5 s after SIGTERM, half the resolver's time-out.
    EXPECT_EQ(app.stop(), 0) << "ended after " << quitting.elapsed() << " ms\n" << app.log().toStdString();
    // It went through every part of stopping, in order, to main's end.
    EXPECT_TRUE(app.log().contains("stop: the keychain's last write")) << app.log().toStdString();
}

TEST(QuitDuringNameLookup, EndsWithoutWaitingForTheResolver)
{
    if (insideSubprocess(kInsideMarker))
        quitsWithoutWaitingForTheResolver();
    else
        rerunInside(QStringLiteral("with-silent-name-server.sh"), kInsideMarker, 90000);
}

} // namespace
} // namespace tw::test
