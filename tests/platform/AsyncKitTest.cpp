/*
 * Checks the coroutine helpers against real timers, threads and a loopback socket: sleeps that a
 * token can cut short, task failures handed back as values, detached tasks, hops between threads
 * and the cancelling of a network reply. Small helper coroutines suspend for 1 ms before they
 * throw, answer or set a flag, so their outcome arrives only after the event loop has run. The
 * plain test bodies drive them with await, or with waitUntil where there is no task to wait for.
 * Time limits are loose, so a busy machine does not fail them.
 */
#include "platform/CancelToken.h"
#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "platform/RunOn.h"
#include "platform/Sleep.h"
#include "tests/support/Await.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using tw::test::await;

TEST(Sleep, SleepsTheWholeTimeWithoutCancel)
{
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(await(tw::sleepFor(50ms)));
    // The 5 ms of slack allow for a timer that fires slightly early.
    EXPECT_GE(t.elapsed(), 45);
}

TEST(Sleep, CancelWakesARunningSleepAtOnce)
{
    tw::CancelToken token;
    // The lambda holds a copy of the token, so the test also shows that copies share one cancelled
    // state.
    QTimer::singleShot(20ms, [token] { token.cancel(); });
    QElapsedTimer t;
    t.start();
    // False means the sleep was cut short; a sleep that runs its full time gives true.
    EXPECT_FALSE(await(tw::sleepFor(10s, token)));
    EXPECT_LT(t.elapsed(), 2000);
}

TEST(Sleep, AlreadyCancelledTokenReturnsAtOnce)
{
    tw::CancelToken token;
    token.cancel();
    token.cancel(); // idempotent
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(await(tw::sleepFor(10s, token)));
    EXPECT_LT(t.elapsed(), 1000);
}

namespace {
QCoro::Task<void> throwsAfterASuspension()
{
    co_await tw::sleepFor(1ms);
    throw std::runtime_error("boom");
}

// Writes through the pointer after a suspension, so the flag must outlive the task.
QCoro::Task<void> setsFlag(bool *flag)
{
    co_await tw::sleepFor(1ms);
    *flag = true;
}
} // namespace

namespace {
QCoro::Task<int> answersAfterASuspension(bool fail)
{
    co_await tw::sleepFor(1ms);
    if (fail)
        throw std::runtime_error("no answer");
    co_return 42;
}
} // namespace

// A task's failure comes back as a value, after a suspension as well as at once; success
// gives no failure and the task's result.
TEST(Outcome, HandsBackWhatTheTaskThrew)
{
    const tw::Failure failed = await(tw::failureOf(throwsAfterASuspension()));
    // Rethrowing a null exception pointer is undefined, so the test must stop here if no failure
    // came back.
    ASSERT_TRUE(failed);
    EXPECT_THROW(std::rethrow_exception(failed), std::runtime_error);
    bool flag = false;
    EXPECT_FALSE(await(tw::failureOf(setsFlag(&flag))));
    EXPECT_TRUE(flag);

    const tw::Outcome<int> answered = await(tw::outcomeOf(answersAfterASuspension(false)));
    EXPECT_EQ(answered.value, 42);
    EXPECT_FALSE(answered.failure);
    const tw::Outcome<int> refused = await(tw::outcomeOf(answersAfterASuspension(true)));
    EXPECT_EQ(refused.value, std::nullopt);
    EXPECT_THROW(std::rethrow_exception(refused.failure), std::runtime_error);
}

TEST(SpawnDetached, CatchesAndReportsAnEscapedException)
{
    QString seenWhat, seenError;
    // The handler is shared by all detached tasks and refers to this test's locals, so the
    // previous one is put back before they go out of scope.
    auto previous = tw::setDetachedErrorHandler([&](const QString &what, const QString &error) {
        seenWhat = what;
        seenError = error;
    });
    tw::spawnDetached(throwsAfterASuspension(), QStringLiteral("thrower"));
    // seenError is assigned last, so once it is filled seenWhat is too.
    EXPECT_TRUE(tw::test::waitUntil([&] { return !seenError.isEmpty(); }));
    EXPECT_EQ(seenWhat, QStringLiteral("thrower"));
    EXPECT_EQ(seenError, QStringLiteral("boom"));
    tw::setDetachedErrorHandler(previous);
}

TEST(SpawnDetached, RunsToCompletionWithoutAHandle)
{
    bool done = false;
    tw::spawnDetached(setsFlag(&done), QStringLiteral("flag"));
    EXPECT_TRUE(tw::test::waitUntil([&] { return done; }));
}

namespace {
// The code after each co_await runs on the thread hopped to, so the two currentThread calls show
// where the coroutine really was.
QCoro::Task<QThread *> hopThereAndBack(QObject *worker, QThread **seenOnWorker)
{
    co_await tw::runOn(worker);
    *seenOnWorker = QThread::currentThread();
    co_await tw::runOnMain();
    co_return QThread::currentThread();
}
} // namespace

TEST(RunOn, HopsToAnotherThreadAndBackToMain)
{
    QThread thread;
    thread.start();
    QObject worker;
    worker.moveToThread(&thread);
    QThread *seen = nullptr;
    QThread *end = await(hopThereAndBack(&worker, &seen));
    EXPECT_EQ(seen, &thread);
    EXPECT_EQ(end, QThread::currentThread());
    // A QThread must not be destroyed while running. Waiting for its end also lets worker,
    // destroyed first, go without its thread still using it.
    thread.quit();
    thread.wait();
}

TEST(CancelToken, AbortsABoundNetworkReply)
{
    // A listener that accepts but never answers: only the cancel can end the request.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QNetworkAccessManager nam;
    tw::CancelToken token;
    QNetworkReply *reply = nam.get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()))));
    token.bind(reply);
    QTimer::singleShot(50ms, [token] { token.cancel(); });
    EXPECT_TRUE(tw::test::waitUntil([&] { return reply->isFinished(); }, 5s));
    // This is the error Qt gives an aborted reply, which tells the cancel apart from a connection
    // that failed by itself.
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    reply->deleteLater();
}

namespace {
QCoro::Task<int> failsAfterASuspension()
{
    co_await tw::sleepFor(1ms);
    throw std::runtime_error("late failure");
}
} // namespace

TEST(AwaitHelper, RethrowsTheErrorOfAFailingTask)
{
    // The first task would return an int and the second nothing, so await is checked for both
    // kinds.
    EXPECT_THROW(await(failsAfterASuspension()), std::runtime_error);
    EXPECT_THROW(await(throwsAfterASuspension()), std::runtime_error);
}
