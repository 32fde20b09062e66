// Keychain calls against a Secret Service that never answers: the caller's event loop keeps
// turning, the call fails at its bound with the time-out status, and the cancelled operation
// lets go of the keychain's thread so the next call is served at once.
#include "platform/KeychainThread.h"
#include "tests/support/Await.h"
#include "tests/support/SubprocessTest.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace tw {
namespace {

using namespace std::chrono_literals;

constexpr auto kMarker = "TONEWICK_TEST_SILENT_SECRET_SERVICE";

TEST(KeychainThread, ASilentSecretServiceTimesOutWithoutHoldingTheCaller)
{
    if (!test::insideSubprocess(kMarker))
        return test::rerunInside(QStringLiteral("with-silent-secret-service.sh"), kMarker);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20ms);
    try {
        test::await(keychain::keychainCall<std::optional<QByteArray>>(
            [] { return keychain::find(QStringLiteral("svc"), QStringLiteral("acct")); }, 500ms));
        FAIL() << "a silent Secret Service answered";
    } catch (const keychain::Failure &failure) {
        EXPECT_EQ(failure.status(), keychain::kTimedOutStatus);
        EXPECT_EQ(failure.message(), QStringLiteral("The Secret Service did not answer in time."));
    }
    EXPECT_GE(ticks, 10); // the caller's loop ran all along

    // The cancelled operation has let go of the thread: work queued behind it is served well
    // inside its bound (without the cancel it would wait for the bus's own time-out).
    EXPECT_EQ(test::await(keychain::keychainCall<int>([] { return 42; }, 5s)), 42);

    // Writes, too, fail at their bound rather than hang.
    EXPECT_THROW(test::await(keychain::keychainRun(
                     [] { keychain::add(QStringLiteral("svc"), QStringLiteral("acct"), QStringLiteral("label"), "x"); },
                     500ms)),
                 keychain::Failure);
}

} // namespace
} // namespace tw
