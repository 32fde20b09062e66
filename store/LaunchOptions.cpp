/*
 * Builds the process-wide launch options from the argument list and the environment. For
 * current(), processArguments finds the arguments, switchesOf drops the program's name and has
 * readLaunchCommand sort the rest, and parse picks out the switches it knows. The result is kept,
 * so a later change of the environment has no effect on current().
 */
#include "store/LaunchOptions.h"

#include "store/LaunchCommandLine.h"

#include <QCoreApplication>
#include <QFile>

namespace tw {

LaunchOptions LaunchOptions::parse(const QStringList &arguments,
                                   const QProcessEnvironment &environment)
{
    LaunchOptions options;
    const QStringList switches = switchesOf(arguments);
    options.mock = switches.contains(QLatin1String(kMockArgument));
    options.readOnly = switches.contains(QLatin1String(kReadOnlyArgument));
    // Each match overwrites the one before, so the last scenario counts; the parser has already
    // accepted its name.
    for (const QString &argument : switches) {
        if (argument.startsWith(QLatin1String(kMockAirPlayPrefix)))
            options.mockAirPlay = argument.mid(QLatin1String(kMockAirPlayPrefix).size());
    }
    options.isRunningTests = environment.contains(QLatin1String(kTestConfigurationVariable))
        || environment.contains(QLatin1String(kTestBundleVariable));
    return options;
}

QStringList LaunchOptions::processArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    // Before the application object exists the kernel's copy of argv is the only source.
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    QStringList arguments;
    if (!cmdline.open(QIODevice::ReadOnly))
        return arguments;
    const QByteArray all = cmdline.readAll();
    for (const QByteArray &part : all.split('\0'))
        arguments << QString::fromLocal8Bit(part);
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast(); // the list ends with a NUL, which split() turns into ""
    return arguments;
}

QStringList LaunchOptions::switchesOf(const QStringList &programAndArguments)
{
    // mid(1) drops the program's name and gives an empty list when there is none. Kind and error
    // are left aside, so a refused command line still yields the switches it collected.
    return readLaunchCommand(programAndArguments.mid(1)).arguments;
}

const LaunchOptions &LaunchOptions::current()
{
    // A function-local static is initialised exactly once, thread-safely.
    static const LaunchOptions options =
        parse(processArguments(), QProcessEnvironment::systemEnvironment());
    return options;
}

bool LaunchOptions::isTestRun() const
{
    return isRunningTests || current().isRunningTests;
}

} // namespace tw
