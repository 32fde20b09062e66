// The README's examples that need no receiver, run as a user would against `tonewick --mock`:
// its tonewickctl lines, its curl line and its gdbus call, each through a shell whose PATH finds
// the built programs; its secret-tool line names the keyring item the API keeps its token in;
// and its D-Bus section names every method of the running interface with its arguments.
#include "ReceiverAPI/KeychainTokenStore.h"
#include "automation/APIController.h"
#include "automation/AutomationBus.h"
#include "tests/automation/AppUnderTest.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

constexpr auto kMockToken = "readme-example-token";

QString readme()
{
    QFile file(QStringLiteral(TONEWICK_SOURCE_DIR "/README.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The command lines of the README's code blocks (indented by four spaces), a line that ends
// in a backslash joined with the next.
QStringList readmeCommands()
{
    QStringList commands;
    QString pending;
    for (const QString &line : readme().split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("    ")) && pending.isEmpty())
            continue;
        QString text = line.trimmed();
        if (text.endsWith(QLatin1Char('\\'))) {
            pending += text.chopped(1);
            continue;
        }
        commands.append(pending + text);
        pending.clear();
    }
    return commands;
}

QStringList commandsStartingWith(const QString &word)
{
    QStringList found;
    for (const QString &command : readmeCommands()) {
        if (command.startsWith(word + QLatin1Char(' ')))
            found.append(command);
    }
    return found;
}

class ReadmeExamplesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (builtProgram(QStringLiteral("tonewick")).isEmpty() || builtProgram(QStringLiteral("tonewickctl")).isEmpty())
            GTEST_SKIP() << "build tonewick and tonewickctl first";
        ASSERT_TRUE(bus.start());
        app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        base = app.startWithAPI({QStringLiteral("--mock")},
                                {{QStringLiteral("apiMockToken"), QString::fromLatin1(kMockToken)}});
        ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
        ASSERT_TRUE(app.waitForBusName());
    }

    // Runs one README line in a shell, as typed, with $TOKEN holding the mock token.
    ProcessResult shell(const QString &command)
    {
        QProcessEnvironment environment = app.environment();
        environment.insert(QStringLiteral("PATH"), QStringLiteral(TONEWICK_BIN_DIR ":") + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("TOKEN"), QString::fromLatin1(kMockToken));
        return runProcess(QStringLiteral("sh"), {QStringLiteral("-c"), command}, environment);
    }

    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
    QString base;
};

TEST_F(ReadmeExamplesTest, TonewickctlLinesWork)
{
    const QStringList lines = commandsStartingWith(QStringLiteral("tonewickctl"));
    EXPECT_GE(lines.size(), 4) << "the README's tonewickctl lines were not found";
    for (const QString &line : lines) {
        const ProcessResult result = shell(line);
        EXPECT_EQ(result.exitCode, 0) << line.toStdString() << ": " << result.err.toStdString();
        EXPECT_FALSE(result.out.isEmpty()) << line.toStdString();
    }
}

// The README's curl line goes to the API's default port; the app under test listens on a free
// one, the only change made to the line.
TEST_F(ReadmeExamplesTest, CurlLinesWork)
{
    const QStringList lines = commandsStartingWith(QStringLiteral("curl"));
    EXPECT_GE(lines.size(), 1) << "the README's curl line was not found";
    for (QString line : lines) {
        ASSERT_TRUE(line.contains(QLatin1String("http://127.0.0.1:8765/api/v1/"))) << line.toStdString();
        line.replace(QLatin1String("http://127.0.0.1:8765/"), QStringLiteral("http://127.0.0.1:%1/").arg(app.apiPort()));
        const ProcessResult result = shell(line);
        EXPECT_EQ(result.exitCode, 0) << line.toStdString() << ": " << result.err.toStdString();
        const QJsonObject reply = QJsonDocument::fromJson(result.out).object();
        EXPECT_FALSE(reply.isEmpty()) << line.toStdString() << ": " << result.out.toStdString();
        EXPECT_FALSE(reply.contains(QStringLiteral("error"))) << line.toStdString() << ": " << result.out.toStdString();
    }

    // The token the curl line sends is the one the API keeps in the keyring, under this item.
    const QStringList lookups = commandsStartingWith(QStringLiteral("TOKEN=$(secret-tool"));
    ASSERT_EQ(lookups.size(), 1) << "the README's secret-tool line was not found";
    EXPECT_EQ(lookups.first(), QStringLiteral("TOKEN=$(secret-tool lookup service %1 account %2)")
                                   .arg(KeychainTokenStore::defaultService, QString::fromLatin1(kAPITokenAccount)));
}

TEST_F(ReadmeExamplesTest, GdbusCallWorks)
{
    const QStringList lines = commandsStartingWith(QStringLiteral("gdbus"));
    EXPECT_GE(lines.size(), 1) << "the README's gdbus call was not found";
    for (const QString &line : lines) {
        const ProcessResult result = shell(line);
        EXPECT_EQ(result.exitCode, 0) << line.toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith("('")) << line.toStdString() << ": " << result.out.toStdString();
    }
}

// Every method the running interface offers is in the README as Name(type name, ...), and the
// README names the service, the object and the interface as the bus has them.
TEST_F(ReadmeExamplesTest, TheReadmeDescribesTheBusInterface)
{
    const ProcessResult introspected = runProcess(
        QStringLiteral("gdbus"),
        {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--xml"), QStringLiteral("--dest"),
         AutomationBus::serviceName(), QStringLiteral("--object-path"), AutomationBus::objectPath()},
        app.environment());
    ASSERT_EQ(introspected.exitCode, 0) << introspected.err.toStdString();

    QStringList methods;
    QXmlStreamReader xml(introspected.out);
    bool inInterface = false;
    QString method;
    QStringList arguments;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        if (xml.isStartElement() && name == QLatin1String("interface"))
            inInterface = xml.attributes().value(QLatin1String("name")) == AutomationBus::interfaceName();
        else if (inInterface && xml.isStartElement() && name == QLatin1String("method")) {
            method = xml.attributes().value(QLatin1String("name")).toString();
            arguments.clear();
        } else if (inInterface && xml.isStartElement() && name == QLatin1String("arg")
                   && xml.attributes().value(QLatin1String("direction")) == QLatin1String("in")) {
            arguments.append(xml.attributes().value(QLatin1String("type")).toString() + QLatin1Char(' ')
                             + xml.attributes().value(QLatin1String("name")).toString());
        } else if (inInterface && xml.isEndElement() && name == QLatin1String("method")) {
            methods.append(method + QLatin1Char('(') + arguments.join(QLatin1String(", ")) + QLatin1Char(')'));
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GE(methods.size(), 12) << introspected.out.toStdString();

    const QString text = readme();
    for (const QString &name : {AutomationBus::serviceName(), AutomationBus::objectPath(), AutomationBus::interfaceName()})
        EXPECT_TRUE(text.contains(QLatin1Char('`') + name + QLatin1Char('`'))) << name.toStdString();
    // The README wraps its lines: compare with line ends read as spaces.
    const QString flowing = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QString &signature : methods)
        EXPECT_TRUE(flowing.contains(QLatin1Char('`') + signature + QLatin1Char('`'))) << signature.toStdString();
}

} // namespace
} // namespace tw::test
