/*
 * Sends HTTP requests by running the curl program and reads the status from a line that curl is
 * told to write with its output. One argument builder serves single requests, transfers left
 * running for the caller and bursts in one process. The single forms put the status after the body
 * and split at the last newline; the burst discards bodies and prints one status per line.
 */
#include "tests/support/CurlClient.h"

#include "tests/support/Await.h"

#include <QProcess>

namespace tw::test {
namespace {

// One transfer's options; `--next` between transfers starts the next set afresh.
QStringList transferArguments(const HttpCall &call, const QString &token, const QString &writeOut,
                              int maxSeconds = 15)
{
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-X"), call.method, QStringLiteral("-w"), writeOut,
                          QStringLiteral("--max-time"), QString::number(maxSeconds),
                          // straight to the app on loopback, whatever proxy the environment names
                          QStringLiteral("--noproxy"), QStringLiteral("*")};
    if (!token.isEmpty())
        arguments << QStringLiteral("-H") << QStringLiteral("Authorization: Bearer ") + token;
    // --data-binary sends the body as it is, where plain --data would strip newlines from data
    // read from a file.
    if (!call.body.isEmpty())
        arguments << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json")
                  << QStringLiteral("--data-binary") << QString::fromUtf8(call.body);
    arguments << call.url;
    return arguments;
}

} // namespace

ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted(5000))
        return result;
    // A program that reads its input sees the end of it at once instead of waiting.
    process.closeWriteChannel();
    // Events keep being processed during the wait, so a server living in this thread can still
    // answer the program.
    const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; },
                                 std::chrono::milliseconds(timeoutMs));
    if (!ended) {
        process.kill();
        process.waitForFinished(2000);
        result.err = "timed out";
        return result;
    }
    // A crash has no meaningful exit code, so it becomes -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

HttpReply curlRequest(const QString &method, const QString &url, const QString &token, const QByteArray &body)
{
    const QStringList arguments = transferArguments({method, url, body}, token, QStringLiteral("\n%{http_code}"));
    const ProcessResult result = runProcess(QStringLiteral("curl"), arguments, QProcessEnvironment::systemEnvironment());
    HttpReply reply;
    // The body may hold newlines itself, so the last one is the separator: "a\nb\n200" gives body
    // "a\nb" and status 200. With no newline, as when curl never started, the reply stays at its
    // defaults.
    const qsizetype cut = result.out.lastIndexOf('\n');
    if (cut < 0)
        return reply;
    reply.status = result.out.mid(cut + 1).trimmed().toInt();
    reply.body = result.out.left(cut);
    return reply;
}

// Returns without waiting. The caller owns the process, and should let it finish before replyOf,
// since destroying a running QProcess kills it.
std::unique_ptr<QProcess> startCurl(const HttpCall &call, const QString &token, int maxSeconds)
{
    auto curl = std::make_unique<QProcess>();
    curl->start(QStringLiteral("curl"), transferArguments(call, token, QStringLiteral("\n%{http_code}"), maxSeconds));
    curl->closeWriteChannel();
    return curl;
}

// Reading empties the process's buffer, so a second call finds no reply.
HttpReply replyOf(QProcess &curl)
{
    const QByteArray out = curl.readAllStandardOutput();
    HttpReply reply;
    const qsizetype cut = out.lastIndexOf('\n');
    if (cut < 0)
        return reply;
    reply.status = out.mid(cut + 1).trimmed().toInt();
    reply.body = out.left(cut);
    return reply;
}

QList<int> curlBurst(const QList<HttpCall> &calls, const QString &token)
{
    QStringList arguments;
    for (const HttpCall &call : calls) {
        // The separator goes only between transfers, so the first one gets none.
        if (!arguments.isEmpty())
            arguments << QStringLiteral("--next");
        arguments << QStringLiteral("-o") << QStringLiteral("/dev/null")
                  << transferArguments(call, token, QStringLiteral("%{http_code}\n"));
    }
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    curl.closeWriteChannel();
    QList<int> statuses;
    // This wait does not run the thread's event loop, unlike the one in runProcess. A timeout
    // gives an empty list, even if some transfers had finished.
    if (!curl.waitForFinished(30000)) {
        curl.kill();
        curl.waitForFinished(2000);
        return statuses;
    }
    for (const QByteArray &line : curl.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            statuses << line.toInt();
    return statuses;
}

} // namespace tw::test
