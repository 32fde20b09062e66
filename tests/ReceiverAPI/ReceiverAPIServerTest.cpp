// The API server against real clients on loopback: curl, Python's http.client and plain
// sockets, a scripted ReceiverControl behind the real router.
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/APIToken.h"
#include "ReceiverAPI/ConnectionLimits.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "ReceiverAPI/KeychainError.h"
#include "ReceiverAPI/LoopbackAddress.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "ReceiverAPI/TokenAuthenticator.h"

#include "tests/fakes/ScriptedReceiverControl.h"
#include "tests/support/SubprocessTest.h"
#include "tests/support/Await.h"
#include "tests/support/CompactSceneFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace tw;
using namespace std::chrono_literals;

namespace {

const QString kToken = QStringLiteral("Ab0-_Ab0-_Ab0-_Ab0-_Ab0-_Ab0-_Ab0-_Ab0-_Ab0");
// The fields must agree with the status that scriptedReceiver sets, and the keys stand in sorted
// order as the encoder writes them. The two values left unset there do not appear here.
const QByteArray kStatusBody =
    R"({"bass":0,"input":"HDMI 1","mute":false,"power":"on","soundMode":"Straight","treble":1.5,"volumeDb":-40.5,"zone":"main"})";

// Builds the complete expected reply, so a comparison also catches a stray or reordered header.
// extraHeaders goes in as it stands between Content-Type and Content-Length, so each line in it
// must bring its own CRLF. The length is counted in bytes, not characters.
QByteArray reply(const char *statusLine, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return QByteArray(statusLine) + "\r\nContent-Type: application/json; charset=utf-8\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

struct ProcessResult {
    // Stays -1 for a process that was killed or crashed, which no normal exit on Linux can return.
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to its end and collects its standard output. Standard input is closed at once so
// that a child that reads it sees the end instead of waiting. After the time limit the child is
// killed and waited for, which reads as exit code -1 with whatever it had printed.
ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs = 20000)
{
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs))
        process.kill(), process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

ProcessResult curl(quint16 port, const QString &path, QStringList extra = {})
{
    // With -i the reply's head is part of the output, so tests can compare the whole reply. The
    // extra arguments follow these, and curl lets a later --max-time replace the 10 seconds set
    // here.
    QStringList args{QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"), QStringLiteral("10")};
    args << extra << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    return run(QStringLiteral("curl"), args);
}

ProcessResult pythonClient(const QStringList &arguments)
{
    // The first argument picks the check the script runs. Its output starts with the status code
    // on a line of its own, followed in some modes by the body, which is why callers compare
    // prefixes.
    return run(QStringLiteral("python3"), QStringList{QStringLiteral(TONEWICK_TEST_SCRIPTS_DIR "/http_client_checks.py")} + arguments);
}

// A blocking loopback client on a plain socket.
struct Client {
    QTcpSocket socket;

    // Waits inside the call, so the test thread needs no running event loop. That works because
    // the server answers on a thread of its own.
    bool connectTo(quint16 port, const QHostAddress &host = QHostAddress::LocalHost)
    {
        socket.connectToHost(host, port);
        return socket.waitForConnected(5000);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
    }
    // Everything until the server closes (or the time runs out).
    QByteArray readToEnd(int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        QByteArray data;
        // Each round waits at most 50 ms so that the time limit is noticed. The last readAll picks
        // up bytes that came together with the close, and also a reply that was already buffered
        // before the call. An empty result can mean a close without a reply or a timeout, so tests
        // that need to know which look at the socket state as well.
        while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < timeoutMs) {
            socket.waitForReadyRead(50);
            data += socket.readAll();
        }
        return data + socket.readAll();
    }
};

// Listing the directory needs a descriptor too, but each call carries the same extra one, so two
// counts can still be compared.
int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// A complete request: the final blank line ends the head, and a GET without a length has no body
// to wait for.
QByteArray statusRequest(const QString &token = kToken)
{
    return "GET /api/v1/status HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n\r\n";
}

// Loads a token as usual but refuses to save one. A server can therefore start with it, and only
// replacing the token fails.
class FailingSaveStore : public APITokenStore {
public:
    explicit FailingSaveStore(QString token) : token_(std::move(token)) {}
    std::optional<QString> load() override { return token_; }
    void save(const QString &) override { throw KeychainError(-1, QStringLiteral("locked")); }

private:
    QString token_;
};

// The receiver behind the server: in either zone the status that kStatusBody shows.
std::shared_ptr<test::ScriptedReceiverControl> scriptedReceiver()
{
    // The status names the main zone, yet a request for zone 2 must come back with zone2, as the
    // curl test checks.
    auto control = std::make_shared<test::ScriptedReceiverControl>();
    control->setStatusInEveryZone({ReceiverAPI::Zone::main, ReceiverAPI::PowerState::on, -40.5, false,
                                   QStringLiteral("HDMI 1"), QStringLiteral("Straight"), 0, 1.5, std::nullopt,
                                   std::nullopt});
    control->capDb = -10.0;
    return control;
}

// GoogleTest builds a new fixture for each test, so call counts start at zero and the scene folder
// is empty. The order of the members matters: they are destroyed in reverse, so the server goes
// first, while the control, the stores and the folder it works with still exist. For the same
// reason dir stands before scenes, which takes its path from it.
class ServerTest : public ::testing::Test {
protected:
    ReceiverAPIConfiguration configuration(double timeoutSeconds = 10.0) const
    {
        ReceiverAPIConfiguration c;
        // Port 0 lets the system pick a free port, so tests do not collide with each other or with
        // a running server. The real number comes back from startNow.
        c.port = 0;
        c.requestTimeoutSeconds = timeoutSeconds;
        return c;
    }
    std::unique_ptr<ReceiverAPIServer> makeServer(const ReceiverAPIConfiguration &c,
                                                  std::shared_ptr<APITokenStore> store = nullptr)
    {
        // Without a store of its own the server shares the fixture's, which already holds kToken,
        // so statusRequest is accepted as it is.
        return std::make_unique<ReceiverAPIServer>(control, c, store ? store : tokens, scenes);
    }
    quint16 startServer(double timeoutSeconds = 10.0)
    {
        server = makeServer(configuration(timeoutSeconds));
        return server->startNow();
    }

    std::shared_ptr<test::ScriptedReceiverControl> control = scriptedReceiver();
    std::shared_ptr<InMemoryTokenStore> tokens = std::make_shared<InMemoryTokenStore>(kToken);
    QTemporaryDir dir;
    std::shared_ptr<FileSceneStore> scenes = std::make_shared<FileSceneStore>(dir.filePath(QStringLiteral("scenes.json")));
    std::unique_ptr<ReceiverAPIServer> server;
};

} // namespace

TEST_F(ServerTest, AnswersCurlByteForByte)
{
    const quint16 port = startServer();
    const QString bearer = QStringLiteral("Authorization: Bearer ") + kToken;
    // The backslashes inside the raw string belong to the JSON: quotes in the message are escaped
    // in the reply itself.
    const QByteArray unauthorized =
        reply("HTTP/1.1 401 Unauthorized",
              R"({"error":{"code":"unauthorized","message":"Missing or wrong token. Send \"Authorization: Bearer <token>\".","status":401}})",
              "WWW-Authenticate: Bearer realm=\"Tonewick\"\r\n");
    struct Case {
        const char *name;
        QString path;
        QStringList extra;
        QByteArray expected;
    };
    // The zone in the query matches without regard to case. --data-binary makes curl send a POST.
    // The path outside the prefix answers 404 without a token, which shows that the prefix is
    // checked before the token.
    const Case cases[] = {
        {"status", QStringLiteral("/api/v1/status"), {QStringLiteral("-H"), bearer}, reply("HTTP/1.1 200 OK", kStatusBody)},
        {"status of zone 2", QStringLiteral("/api/v1/status?zone=Zone2"), {QStringLiteral("-H"), bearer},
         reply("HTTP/1.1 200 OK", QByteArray(kStatusBody).replace("\"main\"", "\"zone2\""))},
        {"power",
         QStringLiteral("/api/v1/power"),
         {QStringLiteral("-H"), bearer, QStringLiteral("--data-binary"), QStringLiteral(R"({"power":"standby"})")},
         reply("HTTP/1.1 200 OK", R"({"ok":true,"power":"standby","zone":"main"})")},
        {"no token", QStringLiteral("/api/v1/status"), {}, unauthorized},
        {"wrong token", QStringLiteral("/api/v1/status"), {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer nope")}, unauthorized},
        {"outside the prefix", QStringLiteral("/status"), {},
         reply("HTTP/1.1 404 Not Found", R"({"error":{"code":"not_found","message":"No such endpoint. The API lives under \/api\/v1.","status":404}})")},
        {"scene missing", QStringLiteral("/api/v1/scenes"), {QStringLiteral("-H"), bearer}, reply("HTTP/1.1 200 OK", R"({"scenes":[]})")},
    };
    for (const Case &c : cases) {
        const ProcessResult r = curl(port, c.path, c.extra);
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.output, c.expected) << c.name;
    }
    // Only the power row may reach the receiver as a power change; the refused requests must not.
    EXPECT_EQ(control->callCount(QStringLiteral("setPower")), 1);
}

TEST_F(ServerTest, OrdinaryClientsReadEarlyErrorRepliesInsteadOfAReset)
{
    const quint16 port = startServer();
    struct Case {
        const char *name;
        QStringList arguments;
        QByteArray expected;
    };
    const QString p = QString::number(port);
    // The oversized headers carry no token and still get 431 rather than 401, so the size limit
    // comes first. Where only a status is listed, the prefix comparison leaves the body unchecked.
    const Case cases[] = {
        {"body over the limit", {QStringLiteral("big-body"), p, kToken},
         "413\n{\"error\":{\"code\":\"body_too_large\",\"message\":\"Request body is larger than 65536 bytes.\",\"status\":413}}\n"},
        {"headers over the limit", {QStringLiteral("big-headers"), p},
         "431\n{\"error\":{\"code\":\"headers_too_large\",\"message\":\"Request headers are too large.\",\"status\":431}}\n"},
        {"wrong token while more bytes arrive", {QStringLiteral("extra-after-body"), p}, "401\n"},
        {"caller that ends its sending side", {QStringLiteral("half-close"), p, kToken}, "200\n"},
        {"plain request", {QStringLiteral("get"), p, kToken, QStringLiteral("/api/v1/status")}, "200\n" + kStatusBody + "\n"},
    };
    for (const Case &c : cases) {
        const ProcessResult r = pythonClient(c.arguments);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.output.toStdString();
        EXPECT_TRUE(r.output.startsWith(c.expected)) << c.name << ": " << r.output.toStdString();
    }
    // curl, with and without waiting for "100 Continue", on a body far over the limit.
    QFile big(dir.filePath(QStringLiteral("big.json")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // This is about 244 times the 65536-byte limit, so curl still has plenty to send when the size
    // is refused. If a server closes while received bytes are unread, TCP sends a reset, and the
    // client can lose a reply that was already on its way.
    big.write(QByteArray(16000000, 'x'));
    big.close();
    const QByteArray tooLarge = reply(
        "HTTP/1.1 413 Content Too Large",
        R"({"error":{"code":"body_too_large","message":"Request body is larger than 65536 bytes.","status":413}})");
    // With the first header curl waits for a go-ahead before it sends the body; the second, with
    // no value, makes curl leave the header out and send at once. Both must yield the 413 alone,
    // with no interim "100 Continue" in front. No token is sent, so the size is judged before the
    // token.
    for (const QString &expect : {QStringLiteral("Expect: 100-continue"), QStringLiteral("Expect:")}) {
        const ProcessResult r = curl(port, QStringLiteral("/api/v1/volume"),
                                     {QStringLiteral("-H"), expect, QStringLiteral("--data-binary"),
                                      QStringLiteral("@") + big.fileName()});
        EXPECT_EQ(r.output, tooLarge) << expect.toStdString();
    }
    // A connection kept open so that its caller can read an early reply must still be released in
    // the end.
    EXPECT_TRUE(test::waitUntil([&] { return server->openConnections() == 0; }));
}

TEST_F(ServerTest, ASlowRequestGets408AtTheLimitEvenWhileTrickling)
{
    const quint16 port = startServer(0.6);
    Client client;
    ASSERT_TRUE(client.connectTo(port));
    QElapsedTimer t;
    t.start();
    QByteArray received;
    const QByteArray request = statusRequest();
    // Stops one byte short, so the request never becomes complete. It has 107 bytes and goes out
    // at about one every 60 ms, which would take over 6 seconds. The limit of 0.6 s passes after
    // roughly ten of them. A limit that started again with each byte would not end the request in
    // time for the upper bound below.
    for (qsizetype i = 0; i < request.size() - 1 && client.socket.state() == QAbstractSocket::ConnectedState; ++i) {
        client.send(request.mid(i, 1));
        client.socket.waitForReadyRead(60);
        received += client.socket.readAll();
        if (!received.isEmpty())
            break;
    }
    received += client.readToEnd();
    const qint64 elapsed = t.elapsed();
    EXPECT_EQ(received, reply("HTTP/1.1 408 Request Timeout",
                              R"({"error":{"code":"timeout","message":"The request took too long to arrive.","status":408}})"));
    // The client's clock starts only after the connection is made, so it can read a little less
    // than the 600 ms the server counts. The 50 ms of slack covers that.
    EXPECT_GE(elapsed, 550);
    EXPECT_LT(elapsed, 3000);
    EXPECT_EQ(control->callCount(QStringLiteral("status")), 0);
}

TEST_F(ServerTest, AnswersOneRequestWhateverTheSplitAndIgnoresWhatFollows)
{
    const quint16 port = startServer();
    const QByteArray body = R"({"power":"on"})";
    // The length announces 14 bytes, the size of {"power":"on"}. The server has to wait for
    // exactly that many before it runs the request.
    const QByteArray head = "POST /api/v1/power HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + kToken.toUtf8() +
                            "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    Client client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(head);
    // The pauses let each piece arrive by itself; without them the system could join the writes
    // and the split would go untested.
    QThread::msleep(50);
    client.send(body.left(5));
    QThread::msleep(50);
    // The rest of the body and a second, valid request arrive in one write. Only the first 14 body
    // bytes count: the status call count stays 0 and the connection closes after one reply.
    client.send(body.mid(5) + statusRequest());
    EXPECT_EQ(client.readToEnd(), reply("HTTP/1.1 200 OK", R"({"ok":true,"power":"on","zone":"main"})"));
    EXPECT_EQ(control->callCount(QStringLiteral("setPower")), 1);
    EXPECT_EQ(control->callCount(QStringLiteral("status")), 0);
}

TEST_F(ServerTest, AHalfRequestFollowedByCloseGetsNoReplyAndIsForgotten)
{
    const quint16 port = startServer();
    {
        Client client;
        ASSERT_TRUE(client.connectTo(port));
        client.send("GET /api/v1/status HTTP/1.1\r\nHo");
        // Waiting for 1 first matters. Otherwise the later wait for 0 could succeed before the
        // server had accepted the caller at all.
        ASSERT_TRUE(test::waitUntil([&] { return server->openConnections() == 1; }));
        client.socket.disconnectFromHost();
    }
    EXPECT_TRUE(test::waitUntil([&] { return server->openConnections() == 0; }));
    EXPECT_EQ(control->callCount(QStringLiteral("status")), 0);
}

TEST_F(ServerTest, ASlowReceiverStillGetsItsReplyAfterTheArrivalLimit)
{
    // The receiver takes 700 ms, more than twice the limit of 300 ms. The full reply shows that
    // the limit covers the arrival of the request and not the work that follows.
    const quint16 port = startServer(0.3);
    control->statusDelayMs = 700;
    Client client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(statusRequest());
    EXPECT_EQ(client.readToEnd(), reply("HTTP/1.1 200 OK", kStatusBody));

    // Stopped while the receiver is still busy: the request's task finishes, its reply goes
    // nowhere, and the caller is closed at once.
    Client cut;
    ASSERT_TRUE(cut.connectTo(*server->port()));
    cut.send(statusRequest());
    // The earlier client made the first call, so a count of 2 means that this request has reached
    // the receiver and is in its delay.
    ASSERT_TRUE(test::waitUntil([&] { return control->callCount(QStringLiteral("status")) == 2; }));
    server->stop();
    // The window of 1000 ms is longer than the 700 ms delay, so a reply sent after the stop would
    // show up here.
    EXPECT_EQ(cut.readToEnd(1000), QByteArray());
    QThread::msleep(900); // the delayed status completes on the server's thread meanwhile
    server.reset();
}

TEST_F(ServerTest, AFinishingServerLetsRequestsUnderWayAnswerThenAnswersTheRestItself)
{
    // One caller's status comes within the grace the finish gives, the other's does not: the
    // first gets its own reply, the second the finishing server's, and nobody an empty one.
    const quint16 port = startServer();
    // The delays are chosen around the grace of 600 ms given to finish: 150 ms fits inside it and
    // 1500 ms does not. Each delay is set before its request and changed only after the receiver
    // has counted the call, so the first caller keeps the short one.
    control->statusDelayMs = 150;
    Client quick;
    ASSERT_TRUE(quick.connectTo(port));
    quick.send(statusRequest());
    ASSERT_TRUE(test::waitUntil([&] { return control->callCount(QStringLiteral("status")) == 1; }));
    control->statusDelayMs = 1500;
    Client slow;
    ASSERT_TRUE(slow.connectTo(port));
    slow.send(statusRequest());
    ASSERT_TRUE(test::waitUntil([&] { return control->callCount(QStringLiteral("status")) == 2; }));

    server->finish(std::chrono::milliseconds(600),
                   APIError(503, QStringLiteral("quitting"), QStringLiteral("Quit before the answer.")));
    EXPECT_FALSE(server->isRunning());
    // finish has already returned, so this reads what the server sent before it closed the
    // connection. The bytes wait in the socket until the client asks for them.
    EXPECT_EQ(quick.readToEnd(1000), reply("HTTP/1.1 200 OK", kStatusBody));
    const QByteArray late = slow.readToEnd(1000);
    EXPECT_TRUE(late.startsWith("HTTP/1.1 503 ")) << late.toStdString();
    EXPECT_TRUE(late.contains("\"message\":\"Quit before the answer.\"")) << late.toStdString();
    Client after;
    EXPECT_FALSE(after.connectTo(port)); // no longer listening
    QThread::msleep(1500); // the delayed status completes on the server's thread meanwhile
    server.reset();
}

TEST_F(ServerTest, StartsStopsAndReconfiguresOnItsOwnThread)
{
    server = makeServer(configuration());
    server->stop(); // never started: nothing happens
    EXPECT_FALSE(server->isRunning());
    // start gives a task to await, while startNow blocks until the port is known. On a server that
    // already runs, startNow returns the port in use instead of failing or opening a second
    // listener.
    const quint16 port = test::await(server->start());
    EXPECT_NE(port, 0);
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(server->startNow(), port);
    EXPECT_EQ(server->thread()->objectName(), QStringLiteral("tw.api"));
    bool named = false;
    // The object name exists only inside Qt. The name the system shows for each thread is in its
    // comm file, which ends in a newline, hence the trimming. A thread can end between the listing
    // and the open, and such an entry is just skipped.
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        named = named || (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "tw.api");
    }
    EXPECT_TRUE(named);

    // The settings of a running server cannot be replaced; the same call succeeds further down,
    // once it has stopped.
    try {
        server->setConfiguration(configuration(5));
        ADD_FAILURE() << "reconfigured while running";
    } catch (const ReceiverAPIServer::ServerError &e) {
        EXPECT_EQ(e, ReceiverAPIServer::ServerError::alreadyRunning());
    }

    // Stop closes open connections and the listener.
    Client idle;
    ASSERT_TRUE(idle.connectTo(port));
    ASSERT_TRUE(test::waitUntil([&] { return server->openConnections() == 1; }));
    server->stop();
    server->stop();
    // An empty result could also come from the timeout, so the socket state on the next line shows
    // that the server really closed the connection.
    EXPECT_EQ(idle.readToEnd(2000), QByteArray());
    EXPECT_EQ(idle.socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->port(), std::nullopt);
    Client refused;
    EXPECT_FALSE(refused.connectTo(port));

    // Reconfigured on a fixed port, then a second server cannot have that port.
    ReceiverAPIConfiguration fixed = configuration();
    // The system picked this port for the first start, and stopping gave it back, so it is a
    // number known to be usable here.
    fixed.port = port;
    server->setConfiguration(fixed);
    EXPECT_EQ(server->startNow(), port);
    // The second server fails when it tries to listen and must not count as running afterwards.
    // The request at the end shows that the first one keeps its port and goes on serving.
    auto second = makeServer(fixed);
    try {
        second->startNow();
        ADD_FAILURE() << "two listeners on one port";
    } catch (const ReceiverAPIServer::ServerError &e) {
        EXPECT_EQ(e.kind(), ReceiverAPIServer::ServerError::Kind::listenerFailed);
        EXPECT_EQ(e.text(), QStringLiteral("Address already in use"));
    }
    EXPECT_FALSE(second->isRunning());
    Client served;
    ASSERT_TRUE(served.connectTo(port));
    served.send(statusRequest());
    EXPECT_EQ(served.readToEnd(), reply("HTTP/1.1 200 OK", kStatusBody));
}

TEST_F(ServerTest, ANewTokenTakesEffectAtOnceAndAFailedSaveKeepsTheOldOne)
{
    // This store starts without a token, so asking the server for one has to create and save it.
    auto empty = std::make_shared<InMemoryTokenStore>();
    server = makeServer(configuration(), empty);
    // A token made while stopped is the one the next start puts in force.
    const QString made = test::await(server->token());
    EXPECT_EQ(empty->load(), made);
    const quint16 port = server->startNow();
    EXPECT_EQ(server->authenticator()->token(), made);

    // The new token replaces the old one in the store and in the running server without a restart.
    // The two requests below confirm it from outside: 401 for the old token, 200 for the new one.
    const QString fresh = test::await(server->regenerateToken());
    EXPECT_NE(fresh, made);
    EXPECT_EQ(empty->load(), fresh);
    Client oldClient;
    ASSERT_TRUE(oldClient.connectTo(port));
    oldClient.send(statusRequest(made));
    EXPECT_TRUE(oldClient.readToEnd().startsWith("HTTP/1.1 401 Unauthorized"));
    Client newClient;
    ASSERT_TRUE(newClient.connectTo(port));
    newClient.send(statusRequest(fresh));
    EXPECT_TRUE(newClient.readToEnd().startsWith("HTTP/1.1 200 OK"));

    // The save throws before the new token may take force. If the server switched anyway, it would
    // accept a token that the store does not hold, and the next start would go back to another
    // one.
    auto failing = std::make_shared<FailingSaveStore>(kToken);
    auto locked = makeServer(configuration(), failing);
    locked->startNow();
    EXPECT_THROW(test::await(locked->regenerateToken()), KeychainError);
    EXPECT_EQ(locked->authenticator()->token(), kToken);
}

TEST_F(ServerTest, AFullServerLetsANewCallerInByClosingTheOneWaitingLongest)
{
    // Taken before the server exists, so the last check can tell whether the server gives back its
    // listener and whatever else it opened.
    const int baseline = openDescriptors();
    const quint16 port = startServer(); // the 10 s arrival limit: no caller times out here
    const int afterStart = openDescriptors();
    // The server fills with slow callers (half a request head) and idle ones (nothing sent).
    std::vector<std::unique_ptr<QTcpSocket>> callers;
    // connectToHost only begins the connection, so the half request is written once the socket
    // reports that it is connected. The sockets are kept in the vector because destroying one
    // would close it and free a slot. The order of the vector is the order of arrival that the
    // checks rely on.
    auto call = [&](bool slow) {
        callers.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *socket = callers.back().get();
        if (slow)
            QObject::connect(socket, &QTcpSocket::connected, socket,
                             [socket] { socket->write("GET /api/v1/status HTTP/1.1\r\nHo"); });
        socket->connectToHost(QHostAddress::LocalHost, port);
    };
    call(true);
    // The first caller is let in alone, so that it is certain to be the one that has waited
    // longest.
    ASSERT_TRUE(test::waitUntil([&] { return server->openConnections() == 1; }));
    // The first caller already holds a slot, so the loop starts at 1. Even numbers send half a
    // head and odd ones send nothing, so both kinds stand among the oldest.
    for (int i = 1; i < kMaxOpenConnections; ++i)
        call(i % 2 == 0);
    ASSERT_TRUE(test::waitUntil([&] { return server->openConnections() == kMaxOpenConnections; }));
    const int late = 40;
    // Each of these finds the server full and pushes out the oldest waiting caller. Forty
    // newcomers therefore close the callers with index 0 to 39, and index 40 is the oldest that is
    // left.
    for (int i = 0; i < late; ++i)
        call(false);
    // The first comers go, the newest stay, and the server stays at its cap.
    EXPECT_TRUE(test::waitUntil([&] {
        return callers.front()->state() == QAbstractSocket::UnconnectedState
               && callers[late - 1]->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(callers[late]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(callers.back()->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server->openConnections(), kMaxOpenConnections);

    // A real caller is served at once, long before any slow caller reaches its limit.
    const ProcessResult status = curl(port, QStringLiteral("/api/v1/status"),
                                      {QStringLiteral("--max-time"), QStringLiteral("3"), QStringLiteral("-H"),
                                       QStringLiteral("Authorization: Bearer ") + kToken});
    // This caller needs a slot as well, so the server lets one more waiting caller go for it. Its
    // limit of 3 seconds is well below the 10 after which slow callers would leave by themselves.
    EXPECT_EQ(status.output, reply("HTTP/1.1 200 OK", kStatusBody));

    // The client sockets belong to this same process, so they must be closed before the descriptor
    // counts below mean anything.
    callers.clear();
    EXPECT_TRUE(test::waitUntil([&] { return server->openConnections() == 0; }));
    EXPECT_TRUE(test::waitUntil([&] { return openDescriptors() <= afterStart; }));
    // Destroying the server also closes the listener, which brings the count down from its level
    // after the start to the one before it.
    server.reset();
    EXPECT_TRUE(test::waitUntil([&] { return openDescriptors() <= baseline; }));
}

TEST_F(ServerTest, CallersWhoseRequestArrivedAreNeverPushedOutLaterOnesWait)
{
    const quint16 port = startServer();
    // The delay keeps every slot busy with a request that has fully arrived. It has to last longer
    // than it takes to connect all the callers plus the 200 ms pause below.
    control->statusDelayMs = 800;
    std::vector<std::unique_ptr<Client>> answered;
    for (int i = 0; i < kMaxOpenConnections; ++i) {
        answered.push_back(std::make_unique<Client>());
        ASSERT_TRUE(answered.back()->connectTo(port));
        answered.back()->send(statusRequest());
    }
    ASSERT_TRUE(test::waitUntil([&] { return control->callCount(QStringLiteral("status")) == kMaxOpenConnections; }));
    Client waiting;
    // Connecting succeeds although the server is full, because the system completes connections
    // for a listener before the program accepts them. The request waits there unread.
    ASSERT_TRUE(waiting.connectTo(port));
    waiting.send(statusRequest());
    QThread::msleep(200);
    // Neither number may move: no slot was taken from a caller whose request is being worked on,
    // and the extra request has not run.
    EXPECT_EQ(server->openConnections(), kMaxOpenConnections);
    EXPECT_EQ(control->callCount(QStringLiteral("status")), kMaxOpenConnections);

    for (const auto &client : answered)
        EXPECT_EQ(client->readToEnd(), reply("HTTP/1.1 200 OK", kStatusBody));
    // Once an earlier caller has its reply, the slot frees up and the waiting request is served
    // without a second try by the client.
    EXPECT_EQ(waiting.readToEnd(), reply("HTTP/1.1 200 OK", kStatusBody));
}

TEST_F(ServerTest, RefusesFramingThatAProxyCouldReadDifferentlyBeforeAnythingRuns)
{
    const quint16 port = startServer();
    const QByteArray body = R"({"power":"standby"})";
    const QByteArray head = "POST /api/v1/power HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + kToken.toUtf8() + "\r\n";
    const QByteArray length = QByteArray::number(body.size());
    // These refusals differ in their message only, so the status and code are written once.
    const auto badRequest = [](const char *message) {
        return reply("HTTP/1.1 400 Bad Request",
                     QByteArray(R"({"error":{"code":"malformed_request","message":")") + message + R"(","status":400}})");
    };
    struct Case {
        const char *name;
        QByteArray lengthLines;
        QByteArray expected;
    };
    // In the first row the lengths are 2 and 19. A reader that takes the first sees a body of 2
    // bytes and the other 17 as the start of a new request; one that takes the second sees a
    // single body of 19. The other rows raise the same doubt through a space before the colon and
    // through a line that begins with a space.
    const Case cases[] = {
        {"two lengths", "Content-Length: 2\r\nContent-Length: " + length + "\r\n", badRequest("Invalid Content-Length.")},
        {"space before the colon", "Content-Length : " + length + "\r\n", badRequest("Malformed header line.")},
        {"a length folded into the line before", "X-A: a\r\n Content-Length: " + length + "\r\n",
         badRequest("Malformed header line.")},
    };
    for (const Case &c : cases) {
        Client client;
        ASSERT_TRUE(client.connectTo(port));
        // The token is right and the body is valid, so the length lines are the only reason for a
        // refusal.
        client.send(head + c.lengthLines + "\r\n" + body);
        EXPECT_EQ(client.readToEnd(), c.expected) << c.name;
    }
    // The message alone would not prove that nothing ran, so the receiver's own count is checked.
    EXPECT_EQ(control->callCount(QStringLiteral("setPower")), 0);
}

// A field that holds one value (the token, the host) sent twice, and a NUL, CR or LF inside a
// header line, are refused before the token is looked at or anything runs: which of two
// tokens counts, or where a line ends, is not left to the reader.
TEST_F(ServerTest, RefusesRepeatedSingleFieldsAndControlCharactersInHeaders)
{
    const quint16 port = startServer();
    const QByteArray body = R"({"power":"standby"})";
    const QByteArray bearer = "Authorization: Bearer " + kToken.toUtf8() + "\r\n";
    const QByteArray wrong = "Authorization: Bearer wrong-token\r\n";
    const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    const auto badRequest = [](const char *message) {
        return reply("HTTP/1.1 400 Bad Request",
                     QByteArray(R"({"error":{"code":"malformed_request","message":")") + message + R"(","status":400}})");
    };
    const QByteArray twoTokens = badRequest("Send one Authorization header, not several.");
    const QByteArray controlCharacter = badRequest("A header holds a NUL, CR or LF character.");
    struct Case {
        const char *name;
        QByteArray headers; // after the request line, before the body's length
        QByteArray expected;
    };
    // The order of the two tokens makes no difference, and even two equal ones are refused. A NUL
    // is added as a one-byte QByteArray because inside a plain literal it would end the text
    // there. The lone LF row hides a Content-Length of 0, which a reader that accepts a bare LF
    // would take as a header of its own.
    const Case cases[] = {
        {"a wrong token, then the right one", "Host: x\r\n" + wrong + bearer, twoTokens},
        {"the right token, then a wrong one", "Host: x\r\n" + bearer + wrong, twoTokens},
        {"the right token twice", "Host: x\r\n" + bearer + bearer, twoTokens},
        {"two hosts", "Host: x\r\nHost: y\r\n" + bearer, badRequest("Send one Host header, not several.")},
        {"a NUL in another header", "Host: x\r\nX-Note: a" + QByteArray(1, '\0') + "b\r\n" + bearer, controlCharacter},
        {"a NUL after the token", "Host: x\r\nAuthorization: Bearer " + kToken.toUtf8() + QByteArray(1, '\0') + "\r\n",
         controlCharacter},
        {"a lone LF inside a line", "Host: x\r\nX-Note: a\nContent-Length: 0\r\n" + bearer, controlCharacter},
        {"a lone CR inside a line", "Host: x\r\nX-Note: a\rb\r\n" + bearer, controlCharacter},
    };
    for (const Case &c : cases) {
        Client client;
        ASSERT_TRUE(client.connectTo(port));
        // The correct length is added to each row, so the body's framing is in order and the
        // refusal comes from the headers under test.
        client.send("POST /api/v1/power HTTP/1.1\r\n" + c.headers + length + "\r\n" + body);
        EXPECT_EQ(client.readToEnd(), c.expected) << c.name;
    }
    EXPECT_EQ(control->callCount(QStringLiteral("setPower")), 0);

    // One token, the right one, still passes.
    Client client;
    ASSERT_TRUE(client.connectTo(port));
    // The same parts without a fault must pass; otherwise the refusals above could have come from
    // something that all the rows share.
    client.send("POST /api/v1/power HTTP/1.1\r\nHost: x\r\n" + bearer + length + "\r\n" + body);
    EXPECT_TRUE(client.readToEnd().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(control->callCount(QStringLiteral("setPower")), 1);
}

TEST_F(ServerTest, RecoversWhenTheProcessRunsOutOfDescriptors)
{
    const quint16 port = startServer();
    // The caller is another process, started now, that connects when told to.
    QProcess caller;
    // Started before the limit drops, because starting a process needs descriptors in this one for
    // its pipes. The child also inherits the limit as it is at its start, so the later change does
    // not touch it.
    caller.start(QStringLiteral("python3"), {QStringLiteral(TONEWICK_TEST_SCRIPTS_DIR "/http_client_checks.py"),
                                             QStringLiteral("get-after-line"), QString::number(port), kToken,
                                             QStringLiteral("/api/v1/status")});
    ASSERT_TRUE(caller.waitForStarted());

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit tight = original;
    // New descriptors take the lowest free number, which the limit must not exceed: with the
    // limit at that number, no descriptor is left to accept with.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The child connects while the server cannot accept. The system completes the connection and
    // keeps it queued, so the client sees no error, only a delay.
    caller.write("go\n");
    caller.waitForBytesWritten(1000);
    // Three retry intervals give the listener time to fail and try again while the limit still
    // holds.
    QThread::msleep(3 * kAcceptRetryInterval.count()); // the listener hits the limit meanwhile
    // The limit applies to the whole process and would outlast this test, so it is restored before
    // anything else can stop the test.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);

    ASSERT_TRUE(caller.waitForFinished(15000));
    EXPECT_EQ(caller.exitCode(), 0);
    // The queued connection is served once a retry succeeds, so the caller gets a normal reply and
    // never has to connect again.
    EXPECT_TRUE(caller.readAllStandardOutput().startsWith("200\n" + kStatusBody));
    EXPECT_TRUE(server->isRunning());
    // A second connection shows that the listener went back to normal and did not just clear its
    // queue.
    Client later;
    ASSERT_TRUE(later.connectTo(port));
    later.send(statusRequest());
    EXPECT_TRUE(later.readToEnd().startsWith("HTTP/1.1 200 OK"));
}

TEST(LoopbackPeer, AcceptsOnlyThisMachinesOwnAddresses)
{
    struct Case {
        const char *host;
        bool loopback;
    };
    const Case cases[] = {
        {"localhost", true},      {"127.0.0.1", true},     {"127.8.9.10", true},        {"::1", true},
        {"::ffff:127.0.0.1", true}, {"192.168.1.10", false}, {"::ffff:10.0.0.1", false}, {"::2", false},
        {"LOCALHOST", false},     {"example.org", false},  {"", false},                 {"10.213.0.1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLoopbackPeer(QString::fromLatin1(c.host)), c.loopback) << c.host;
    // An address object that was never set is refused as well, so an unknown peer does not count
    // as local.
    EXPECT_FALSE(isLoopbackPeer(QHostAddress()));
}

TEST_F(ServerTest, RefusesANonLoopbackPeerInLocalhostOnlyModeAndServesItOtherwise)
{
    constexpr const char *kMarker = "TONEWICK_TEST_NETNS";
    // The first run only starts the test again through the script and takes over its result. The
    // checks below run in that inner process, where the address bound further down has to exist.
    if (!test::insideSubprocess(kMarker))
        return test::rerunInside(QStringLiteral("in-network-namespace.sh"), kMarker);

    const QHostAddress outside(QStringLiteral("10.213.0.1"));
    // Localhost-only: the listener is on 127.0.0.1 only, and a caller from a non-loopback
    // address that still reaches it is closed without a reply.
    const quint16 port = startServer();
    Client viaOtherAddress;
    // Nothing listens on this address, so the connection itself fails and the check of the peer is
    // not reached.
    EXPECT_FALSE(viaOtherAddress.connectTo(port, outside));
    Client fromOutside;
    ASSERT_TRUE(fromOutside.socket.bind(outside));
    ASSERT_TRUE(fromOutside.connectTo(port));
    fromOutside.send(statusRequest());
    // The request carries the right token, so it is the peer's address that gets it closed without
    // a reply.
    EXPECT_EQ(fromOutside.readToEnd(), QByteArray());
    EXPECT_EQ(control->callCount(QStringLiteral("status")), 0);
    // The refused caller must not disturb the listener: a local one is served straight after it.
    Client local;
    ASSERT_TRUE(local.connectTo(port));
    local.send(statusRequest());
    EXPECT_EQ(local.readToEnd(), reply("HTTP/1.1 200 OK", kStatusBody));

    // Localhost-only off: every address listens, and the same caller is served.
    ReceiverAPIConfiguration open = configuration();
    open.localhostOnly = false;
    // A second server with a port of its own, so the first can keep running and only this setting
    // differs.
    auto openServer = makeServer(open);
    const quint16 openPort = openServer->startNow();
    Client remote;
    ASSERT_TRUE(remote.socket.bind(outside));
    // The address that failed above now accepts the connection, and the same kind of peer gets a
    // full reply.
    ASSERT_TRUE(remote.connectTo(openPort, outside));
    remote.send(statusRequest());
    EXPECT_EQ(remote.readToEnd(), reply("HTTP/1.1 200 OK", kStatusBody));
}

namespace {
// QCoro::waitFor never returns for a task that throws, so failures are caught in a coroutine.
QCoro::Task<QString> apiErrorCode(QCoro::Task<ReceiverScene> task)
{
    // Only an APIError becomes a value here; an exception of another type would still leave the
    // coroutine.
    try {
        co_await task;
    } catch (const APIError &e) {
        co_return e.code;
    }
    // An empty code means that the task succeeded, so a comparison with an expected code fails as
    // it should.
    co_return QString();
}
} // namespace

TEST_F(ServerTest, OffersTheHostSceneOperationsWithTheRoutersChecks)
{
    // The server is never started in this test: the scene operations work for the host program
    // without a listener.
    server = makeServer(configuration());
    ReceiverScene movie;
    movie.name = QStringLiteral("Movie");
    movie.power = ReceiverAPI::PowerState::on;
    movie.input = QStringLiteral("hdmi1");
    const ReceiverScene stored = test::await(server->saveScene(movie));
    EXPECT_EQ(stored.input, QStringLiteral("HDMI 1")); // resolved to the receiver's spelling
    EXPECT_EQ(test::await(server->listScenes()), QList<ReceiverScene>{stored});
    // Reading the store directly shows that the resolved spelling was saved, not just returned.
    EXPECT_EQ(scenes->listNow(), QList<ReceiverScene>{stored});

    // The scene is found although the name has spaces around it and different case. applied lists
    // only the parts the scene sets, power and then input, since this one has no volume or other
    // values.
    const SceneRunResult run = test::await(server->runScene(QStringLiteral(" movie "), ReceiverAPI::Zone::zone2));
    EXPECT_EQ(run.scene, QStringLiteral("Movie"));
    EXPECT_EQ(run.zone, ReceiverAPI::Zone::zone2);
    EXPECT_EQ(run.applied, (QStringList{QStringLiteral("power"), QStringLiteral("input")}));
    // Saving a scene only checks it. The single power change comes from running it.
    EXPECT_EQ(control->callCount(QStringLiteral("setPower")), 1);

    ReceiverScene unknown = movie;
    // No input of the receiver fits this name, so the save is refused before the scene could
    // replace the stored one.
    unknown.input = QStringLiteral("Phono");
    EXPECT_EQ(test::await(apiErrorCode(server->saveScene(unknown))), QStringLiteral("unknown_input"));

    // The result tells whether a scene was there to delete: the first call removes it, and the
    // second finds nothing and returns false without an error.
    EXPECT_TRUE(test::await(server->deleteScene(QStringLiteral("MOVIE"))));
    EXPECT_FALSE(test::await(server->deleteScene(QStringLiteral("MOVIE"))));
    EXPECT_TRUE(test::await(server->listScenes()).isEmpty());
}

// Scenes stored before names were checked (or written by hand) keep working through a real
// client: they list, run and delete, whatever control or invisible characters their names hold.
TEST_F(ServerTest, StoredScenesWithUnshowableNamesStillListRunAndDelete)
{
    {
        // Writes the file directly, because a save through the server would check the names. The
        // inner block closes the file, and so flushes it, before the server starts.
        QFile file(scenes->filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The raw string leaves the escapes for the JSON parser. They stand for a line feed, a
        // right-to-left override and a zero-width space, and the last name has no visible
        // character at all.
        file.write(R"([{"name":"a\nb","power":"on"},{"name":"\u202Eevil","power":"on"},{"name":"\u200B","power":"on"}])");
    }
    const quint16 port = startServer();
    const QStringList bearer{QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken};
    const ProcessResult listed = curl(port, QStringLiteral("/api/v1/scenes"), bearer);
    // The line feed comes back as an escape, but the other two characters go out as plain UTF-8,
    // so their bytes are joined in from ordinary literals.
    EXPECT_TRUE(listed.output.endsWith(
        R"({"scenes":[{"name":"a\nb","power":"on"},{"name":")" "\xE2\x80\xAE" R"(evil","power":"on"},{"name":")" "\xE2\x80\x8B" R"(","power":"on"}]})"))
        << listed.output.constData();
    const QStringList post = bearer + QStringList{QStringLiteral("-X"), QStringLiteral("POST")};
    const QStringList remove = bearer + QStringList{QStringLiteral("-X"), QStringLiteral("DELETE")};
    // The same three names, percent-encoded byte by byte: %E2%80%AE is the UTF-8 form of U+202E.
    // Each scene is run before it is deleted, so both paths have to decode the name and find it.
    for (const QString &path : {QStringLiteral("a%0Ab"), QStringLiteral("%E2%80%AEevil"), QStringLiteral("%E2%80%8B")}) {
        SCOPED_TRACE(path.toStdString());
        const ProcessResult ran = curl(port, QStringLiteral("/api/v1/scenes/") + path + QStringLiteral("/run"), post);
        EXPECT_TRUE(ran.output.startsWith("HTTP/1.1 200 OK")) << ran.output.constData();
        EXPECT_TRUE(ran.output.endsWith(R"("zone":"main"})")) << ran.output.constData();
        const ProcessResult deleted = curl(port, QStringLiteral("/api/v1/scenes/") + path, remove);
        EXPECT_TRUE(deleted.output.startsWith("HTTP/1.1 204 No Content")) << deleted.output.constData();
    }
    // One power change for each of the three runs; the deletions add none.
    EXPECT_EQ(control->callCount(QStringLiteral("setPower")), 3);
    EXPECT_TRUE(scenes->listNow().isEmpty());
}

// A scene file at its size bound, through a real client: it lists, but a save that would write
// it past the bound answers 500 with the reason and leaves the file byte-identical; a file one
// byte over the bound is refused on read with the reason.
TEST_F(ServerTest, ASceneFileAtItsBoundListsButASaveThatWouldPassItWritesNothing)
{
    int count = 0;
    // The helper builds a file of exactly the size asked for and reports how many scenes it holds,
    // which the listing is compared with.
    const QByteArray atTheBound = test::compactSceneFile(FileSceneStore::kLargestFile, &count);
    test::writeFileBytes(scenes->filePath(), atTheBound);
    const quint16 port = startServer();
    const QStringList bearer{QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken};
    // The head ends at the first blank line, and the 4 skips its two CRLF pairs.
    const auto body = [](const ProcessResult &r) { return r.output.mid(r.output.indexOf("\r\n\r\n") + 4); };
    // Returns the whole error object rather than its text, so callers can read both the code and
    // the message from it.
    const auto errorMessage = [&body](const ProcessResult &r) {
        return QJsonDocument::fromJson(body(r)).object().value(QStringLiteral("error")).toObject();
    };

    const ProcessResult listed = curl(port, QStringLiteral("/api/v1/scenes"), bearer);
    ASSERT_TRUE(listed.output.startsWith("HTTP/1.1 200 OK")) << listed.output.left(300).constData();
    EXPECT_EQ(QJsonDocument::fromJson(body(listed)).object().value(QStringLiteral("scenes")).toArray().size(), count);

    const ProcessResult saved =
        curl(port, QStringLiteral("/api/v1/scenes"),
             bearer + QStringList{QStringLiteral("--data-binary"), QStringLiteral(R"({"name":"New","power":"on"})")});
    EXPECT_TRUE(saved.output.startsWith("HTTP/1.1 500 ")) << saved.output.constData();
    const QJsonObject refused = errorMessage(saved);
    EXPECT_EQ(refused.value(QStringLiteral("code")).toString(), QStringLiteral("scene_store_error"));
    EXPECT_EQ(refused.value(QStringLiteral("message")).toString(),
              QStringLiteral("Couldn't read or write scenes: The scene file could not be written: %1 would be larger "
                             "than %2 bytes, the most it may hold.")
                  .arg(scenes->filePath())
                  .arg(FileSceneStore::kLargestFile));
    EXPECT_EQ(test::fileBytes(scenes->filePath()), atTheBound);
    // Hidden files are listed too, so a temporary file left behind by the refused save would show
    // up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("scenes.json")});

    // One byte more than the bound is enough for the read to be refused. count is overwritten
    // here, which does no harm because the listing was already compared.
    const QByteArray overTheBound = test::compactSceneFile(FileSceneStore::kLargestFile + 1, &count);
    test::writeFileBytes(scenes->filePath(), overTheBound);
    const ProcessResult unread = curl(port, QStringLiteral("/api/v1/scenes"), bearer);
    EXPECT_TRUE(unread.output.startsWith("HTTP/1.1 500 ")) << unread.output.constData();
    EXPECT_EQ(errorMessage(unread).value(QStringLiteral("message")).toString(),
              QStringLiteral("Couldn't read or write scenes: The scene file could not be read: %1 is larger than %2 "
                             "bytes.")
                  .arg(scenes->filePath())
                  .arg(FileSceneStore::kLargestFile));
    // A file that cannot be read is left as it is, not emptied or replaced, so its contents can
    // still be recovered by hand.
    EXPECT_EQ(test::fileBytes(scenes->filePath()), overTheBound);
}

TEST(ReceiverAPIServerDefaults, KeepsScenesInTheUserDataFolder)
{
    QTemporaryDir data;
    // An unset variable gives a null array and an empty one does not. The end of the test uses
    // that difference to remove the variable or set it back.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.filePath(QStringLiteral("share"))));
    const QString path = FileSceneStore::defaultFilePath();
    EXPECT_EQ(path, data.filePath(QStringLiteral("share/Tonewick/scenes.json")));
    // Asking for the path creates the base folder but not the program's own folder inside it, so a
    // mere lookup leaves no empty folder behind.
    EXPECT_TRUE(QFileInfo(data.filePath(QStringLiteral("share"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("share/Tonewick"))));
    // No scene store is passed, so the server has to choose the default one. It is never started,
    // as only that choice is checked.
    ReceiverAPIServer server(scriptedReceiver(), ReceiverAPIConfiguration{},
                             std::make_shared<InMemoryTokenStore>(kToken));
    auto *store = dynamic_cast<FileSceneStore *>(server.sceneStore().get());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->filePath(), path);
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

// A relative XDG_DATA_HOME is no base directory: the scenes go under HOME, never under the
// working directory.
TEST(ReceiverAPIServerDefaults, IgnoresARelativeDataHome)
{
    QTemporaryDir home;
    QTemporaryDir work;
    // The working directory belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // HOME points to an empty folder, so the fallback can be checked without touching the real
    // home folder of whoever runs the tests.
    test::ScopedEnvironment homeVariable("HOME", QFile::encodeName(home.path()));
    test::ScopedEnvironment data("XDG_DATA_HOME", "share");
    EXPECT_EQ(FileSceneStore::defaultFilePath(), home.filePath(QStringLiteral(".local/share/Tonewick/scenes.json")));
    // Had the relative value been used, a folder named share would now exist under the working
    // directory.
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("share"))));
    QDir::setCurrent(before);
}
