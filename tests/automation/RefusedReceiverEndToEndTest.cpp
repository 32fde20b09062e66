// The real app whose saved receiver is not the one answering at the saved address: the local
// API, a scene, tonewickctl and the session bus are all refused with the device check's
// sentence, and the receiver there is only ever asked who it is, until the saved receiver
// answers at that address again. A fake receiver on loopback, the token in a real Secret
// Service on a private session bus, all inside a network namespace that the test creates: the
// refusal starts the recovery's network scan, and only a loopback interface exists there, so
// no packet can leave the machine. Without the privileges for a namespace the test is skipped.
#include "tests/automation/AppUnderTest.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QNetworkInterface>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

const QString kRefusal = QStringLiteral("The saved address belongs to another receiver.");
constexpr const char *kInsideVariable = "TONEWICK_TEST_IN_NETNS";

// Runs one test of this binary again in a new network namespace with only loopback up. False
// when the namespace cannot be made; the child prints a marker once it is ready.
bool runInsideNamespace(const QString &testName, QString *output, int *exitCode)
{
    const QString script =
        QStringLiteral("ip link set lo up || exit 97; echo NETNS-READY; %1=1 exec \"$0\" --gtest_filter=\"$1\"")
            .arg(QLatin1String(kInsideVariable));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                              QCoreApplication::applicationFilePath(), testName});
    if (!process.waitForStarted(5000) || !process.waitForFinished(110000)) {
        process.kill();
        process.waitForFinished();
        *output = QStringLiteral("unshare did not run");
        return false;
    }
    *output = QString::fromLocal8Bit(process.readAll());
    *exitCode = process.exitCode();
    return output->contains(QLatin1String("NETNS-READY"));
}

class RefusedReceiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (builtProgram(QStringLiteral("tonewick")).isEmpty() || builtProgram(QStringLiteral("tonewickctl")).isEmpty())
            GTEST_SKIP() << "build tonewick and tonewickctl first";
        inside = qEnvironmentVariable(kInsideVariable) == QLatin1String("1");
        if (!inside)
            return; // the test body runs it again inside a namespace
        // Refuse to start where a real interface exists.
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
            ASSERT_TRUE(i.flags() & QNetworkInterface::IsLoopBack) << "not an isolated namespace: " << i.name().toStdString();
        ASSERT_TRUE(receiver.listen());
        ASSERT_TRUE(bus.start());
        ASSERT_TRUE(bus.startSecretService());
        app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        base = app.startWithAPI({}, {{QStringLiteral("receiverHost"), receiver.host()},
                                     {QStringLiteral("receiverDeviceID"), savedDeviceID()}});
        ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
        ASSERT_TRUE(app.waitForBusName());
        QByteArray complaint;
        token = storedAPIToken(app.environment(), &complaint);
        ASSERT_FALSE(token.isEmpty()) << "no token in the Secret Service: " << complaint.toStdString();
        ASSERT_NO_FATAL_FAILURE(waitForStart());
    }

    // The id saved as the user's receiver's.
    virtual QString savedDeviceID() const { return QStringLiteral("SAVED-ID"); }
    // Waits until the app's first connect is done.
    virtual void waitForStart()
    {
        // The first connect's device check has refused the receiver.
        ASSERT_TRUE(waitUntil([&] { return app.log().contains("is not the saved one"); }, std::chrono::seconds(10)))
            << app.log().toStdString();
    }
    // From now on the receiver answers as the one with this id.
    void answerAs(const QString &id)
    {
        QJsonObject info = receiver.state(QStringLiteral("system_getDeviceInfo"));
        info.insert(QStringLiteral("device_id"), id);
        receiver.setState(QStringLiteral("system_getDeviceInfo"), info);
    }

    HttpReply call(const char *method, const char *path, const char *body = "")
    {
        return curlRequest(QString::fromLatin1(method), base + QString::fromLatin1(path), token, QByteArray(body));
    }
    ProcessResult ctl(const QStringList &arguments)
    {
        return runProcess(builtProgram(QStringLiteral("tonewickctl")), arguments, app.environment());
    }
    // Every request the receiver saw was a connect's check of who it is (no registration either).
    ::testing::AssertionResult onlyAskedWhoItIs() const
    {
        for (const RecordedRequest &request : receiver.requests()) {
            if (request.command() != QLatin1String("system/getDeviceInfo") || !request.header("X-AppPort").isEmpty())
                return ::testing::AssertionFailure() << "the refused receiver got " << request.command().toStdString()
                                                     << " " << request.header("X-AppPort").toStdString();
        }
        return ::testing::AssertionSuccess();
    }
    bool receivedSet(const QString &command) const
    {
        for (const RecordedRequest &request : receiver.requests()) {
            if (request.command() == command)
                return true;
        }
        return false;
    }

    // Outside: runs the current test again inside a namespace of its own and reports its result.
    void runInside()
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name =
            QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(info->name());
        QString output;
        int exitCode = -1;
        if (!runInsideNamespace(name, &output, &exitCode))
            GTEST_SKIP() << "cannot create a network namespace (unshare -rn): " << output.left(400).toStdString();
        EXPECT_EQ(exitCode, 0) << output.toStdString();
    }

    bool inside = false;
    FakeReceiver receiver{QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A4A")};
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
    QString base;
    QString token;
};

TEST_F(RefusedReceiver, NoCallerReachesItUntilTheSavedReceiverAnswersThere)
{
    if (IsSkipped())
        return;
    if (!inside)
        return runInside();
    const HttpReply saved = call("POST", "/scenes", R"({"name":"Late","power":"on","volumeDb":-40})");
    ASSERT_EQ(saved.status, 201) << saved.body.toStdString();

    const struct {
        const char *method;
        const char *path;
        const char *body;
    } calls[] = {
        {"POST", "/power", R"({"power":"on"})"},
        {"POST", "/volume", R"({"db":-30})"},
        {"GET", "/status", ""},
        {"GET", "/inputs", ""},
        {"POST", "/scenes/Late/run", ""},
    };
    for (const auto &c : calls) {
        const HttpReply reply = call(c.method, c.path, c.body);
        EXPECT_EQ(reply.status, 502) << c.path << ": " << reply.body.toStdString();
        const QJsonObject error = reply.json().value(QStringLiteral("error")).toObject();
        EXPECT_EQ(error.value(QStringLiteral("code")).toString(), QStringLiteral("receiver_error")) << c.path;
        EXPECT_TRUE(error.value(QStringLiteral("message")).toString().endsWith(kRefusal)) << reply.body.toStdString();
    }

    const QStringList commands[] = {
        {QStringLiteral("power"), QStringLiteral("off")},
        {QStringLiteral("input"), QStringLiteral("AirPlay")},
        {QStringLiteral("volume"), QStringLiteral("--"), QStringLiteral("-45")},
        {QStringLiteral("scene"), QStringLiteral("Late")},
    };
    for (const QStringList &arguments : commands) {
        const ProcessResult result = ctl(arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(QString::fromUtf8(result.err).contains(kRefusal)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
    const ProcessResult mute = runProcess(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=com.plomet.Tonewick"),
         QStringLiteral("/com/plomet/Tonewick"), QStringLiteral("com.plomet.Tonewick.Automation1.Mute"),
         QStringLiteral("boolean:true"), QStringLiteral("string:main")},
        app.environment());
    EXPECT_NE(mute.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(mute.err).contains(kRefusal)) << mute.err.toStdString();

    EXPECT_TRUE(onlyAskedWhoItIs());
    EXPECT_FALSE(receiver.registeredPort().has_value());

    // The saved receiver answers at that address again: a poll's connect passes the check,
    // the registration goes out at once, and commands arrive.
    answerAs(QStringLiteral("SAVED-ID"));
    EXPECT_TRUE(waitUntil([&] { return receiver.registeredPort().has_value(); }, std::chrono::seconds(15)))
        << app.log().toStdString();
    const HttpReply power = call("POST", "/power", R"({"power":"on"})");
    EXPECT_EQ(power.status, 200) << power.body.toStdString();
    EXPECT_TRUE(receivedSet(QStringLiteral("main/setPower")));
    EXPECT_EQ(call("GET", "/status").status, 200);
    const ProcessResult ran = ctl({QStringLiteral("scene"), QStringLiteral("Late")});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_TRUE(receivedSet(QStringLiteral("main/setActualVolume")));
}

// The saved receiver answers at first; then it stops answering, and another receiver answers
// at its address (a router that hands the lease on): after the lost link, whatever answers is
// asked who it is before anything else reaches it.
class LostLink : public RefusedReceiver {
protected:
    QString savedDeviceID() const override { return QStringLiteral("SAVED-ID"); }
    void waitForStart() override
    {
        ASSERT_TRUE(waitUntil([&] { return receiver.registeredPort().has_value(); }, std::chrono::seconds(10)))
            << app.log().toStdString();
    }
    void SetUp() override
    {
        if (qEnvironmentVariable(kInsideVariable) == QLatin1String("1"))
            answerAs(QStringLiteral("SAVED-ID"));
        RefusedReceiver::SetUp();
    }
};

TEST_F(LostLink, AfterTheSavedReceiverStopsAnsweringAnotherOneAtItsAddressGetsNothing)
{
    if (IsSkipped())
        return;
    if (!inside)
        return runInside();
    ASSERT_EQ(call("POST", "/power", R"({"power":"on"})").status, 200);
    receiver.setHang(true);
    const HttpReply lost = call("GET", "/status");
    EXPECT_EQ(lost.status, 502) << lost.body.toStdString();
    receiver.setHang(false);
    answerAs(QStringLiteral("OTHER-ID"));
    receiver.clearRequests();

    const struct {
        const char *method;
        const char *path;
        const char *body;
    } calls[] = {
        {"POST", "/volume", R"({"db":-40})"},
        {"POST", "/power", R"({"power":"standby"})"},
        {"POST", "/mute", R"({"mute":true})"},
        {"GET", "/status", ""},
    };
    for (const auto &c : calls) {
        const HttpReply reply = call(c.method, c.path, c.body);
        EXPECT_EQ(reply.status, 502) << c.path << ": " << reply.body.toStdString();
        EXPECT_TRUE(reply.body.contains(kRefusal.toUtf8())) << c.path << ": " << reply.body.toStdString();
    }
    for (const QStringList &arguments : {QStringList{QStringLiteral("power"), QStringLiteral("on")},
                                         QStringList{QStringLiteral("mute")},
                                         QStringList{QStringLiteral("volume"), QStringLiteral("--"), QStringLiteral("-45")}}) {
        const ProcessResult result = ctl(arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(QString::fromUtf8(result.err).contains(kRefusal)) << result.err.toStdString();
    }
    // Polls go on meanwhile; still nothing but the check reaches the other receiver.
    waitUntil([] { return false; }, std::chrono::seconds(3));
    EXPECT_TRUE(onlyAskedWhoItIs());

    // The saved receiver is back: control comes back.
    answerAs(QStringLiteral("SAVED-ID"));
    EXPECT_TRUE(waitUntil([&] { return call("POST", "/power", R"({"power":"on"})").status == 200; },
                          std::chrono::seconds(15)));
    EXPECT_TRUE(receivedSet(QStringLiteral("main/setPower")));
}

} // namespace
} // namespace tw::test
