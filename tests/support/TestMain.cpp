// Runs every GoogleTest case inside one Qt application, so that tests can drive event loops,
// sockets and offscreen widgets. After each case the event loop turns until the background
// tasks the case left behind (cancelled, or waiting for a reply) have ended, so that none is
// still suspended when the process ends: under LeakSanitizer such a task's memory counts as
// leaked.
#include "platform/Detached.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Longer than any test's own reply delays; a task still running after it is reported.
constexpr qint64 kTaskEndBoundMs = 5000;

class FinishBackgroundTasks : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        QElapsedTimer waited;
        waited.start();
        while (tw::unfinishedDetachedTasks() > 0 && waited.elapsed() < kTaskEndBoundMs) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (const int left = tw::unfinishedDetachedTasks(); left > 0)
            std::fprintf(stderr, "%s.%s left %d background tasks running after %lld ms\n", info.test_suite_name(),
                         info.name(), left, static_cast<long long>(waited.elapsed()));
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FinishBackgroundTasks);
    return RUN_ALL_TESTS();
}
