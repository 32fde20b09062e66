#pragma once
// secret-tool, the Secret Service's own command line: how tests look at keychain items from
// outside the code under test.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tw::test {

struct ToolResult {
    int exitCode = -1;
    QString output;
    QString complaint; // what it wrote on stderr
};

// Runs secret-tool with these arguments and input, in `environment` (this process's unless
// given: a test's own session bus is found through it).
inline ToolResult secretTool(const QStringList &arguments, const QByteArray &input = {},
                             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished(10000);
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// The secret of the item with these attributes (exit code 0 when there is one).
inline ToolResult lookupSecret(const QString &service, const QString &account,
                               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    return secretTool({QStringLiteral("lookup"), QStringLiteral("service"), service, QStringLiteral("account"), account},
                      {}, environment);
}

// The label of the item with these attributes; empty when there is none.
inline QString labelOfSecret(const QString &service, const QString &account)
{
    const ToolResult r =
        secretTool({QStringLiteral("search"), QStringLiteral("service"), service, QStringLiteral("account"), account});
    for (const QString &line : r.output.split(u'\n'))
        if (line.startsWith(QStringLiteral("label = ")))
            return line.mid(8);
    return {};
}

// Stores an item as another program would (with its own label).
inline int storeSecret(const QString &service, const QString &account, const QString &label, const QByteArray &secret)
{
    return secretTool({QStringLiteral("store"), QStringLiteral("--label=") + label, QStringLiteral("service"), service,
                       QStringLiteral("account"), account},
                      secret)
        .exitCode;
}

} // namespace tw::test
