#include "store/LaunchCommandLine.h"

#include "macaudio/MockForwardingBackend.h"
#include "store/LaunchOptions.h"

#include <array>

namespace tw {
namespace {

constexpr auto kHelpArgument = "--help";
constexpr auto kShortHelpArgument = "-h";
constexpr auto kVersionArgument = "--version";
// Ends the options: what follows is not checked (Qt reads nothing after it either).
constexpr auto kEndOfOptions = "--";

// Qt's own command-line options (QGuiApplication, QApplication and the xcb platform), by name
// without the dash; Qt takes each with one dash or two.
constexpr std::array kQtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "geometry", "title", "icon", "session", "display", "name", "visual",
    "style", "stylesheet", "qmljsdebugger",
};
constexpr std::array kQtFlags{"reverse", "testability", "widgetcount", "nograb", "dograb", "sync"};

bool isOurs(const QString &argument)
{
    static const std::array kOurSwitches{kMockArgument, kReadOnlyArgument, kMockDiscoveryEmptyArgument,
                                         kSettingsArgument, kSpotifyArgument};
    for (const char *known : kOurSwitches)
        if (argument == QLatin1String(known))
            return true;
    return argument.startsWith(QLatin1String(kMockAirPlayPrefix));
}

LaunchCommand refused(const QString &error)
{
    return {LaunchCommand::Kind::refused, error, false};
}

// The refusal of an option that is neither ours nor Qt's (a mistyped switch must not start a
// run that ignores it); one of ours spelt with one dash is named with its two.
LaunchCommand refusedOption(const QString &argument)
{
    const QString unknown = QStringLiteral("unknown option \u201C%1\u201D").arg(argument);
    const QString twoDashes = QLatin1Char('-') + argument;
    if (!argument.startsWith(QLatin1String("--")) && isOurs(twoDashes))
        return refused(unknown + QStringLiteral("; Tonewick's options take two dashes: \u201C%1\u201D.").arg(twoDashes));
    return refused(unknown + QLatin1Char('.'));
}

enum class QtOptionForm { none, flag, joinedValue, separateValue };

struct QtOption {
    QtOptionForm form = QtOptionForm::none;
    QString name;
};

QtOption qtOption(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return {};
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    const bool joined = equals >= 0;
    if (joined)
        name.truncate(equals);
    for (const char *option : kQtOptionsWithValue)
        if (name == QLatin1String(option))
            return {joined ? QtOptionForm::joinedValue : QtOptionForm::separateValue, name};
    if (!joined) {
        for (const char *flag : kQtFlags)
            if (name == QLatin1String(flag))
                return {QtOptionForm::flag, name};
    }
    return {};
}

} // namespace

LaunchCommand readLaunchCommand(const QStringList &arguments)
{
    LaunchCommand command;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String(kEndOfOptions))
            break;
        if (argument == QLatin1String(kHelpArgument) || argument == QLatin1String(kShortHelpArgument))
            return {LaunchCommand::Kind::help, {}, false};
        if (argument == QLatin1String(kVersionArgument))
            return {LaunchCommand::Kind::version, {}, false};
        if (argument.startsWith(QLatin1String(kMockAirPlayPrefix))) {
            const QString scenario = argument.mid(QLatin1String(kMockAirPlayPrefix).size());
            if (!MockForwardingBackend::parseScenario(scenario))
                return refused(QStringLiteral("unknown scenario \u201C%1\u201D for --mock-airplay.").arg(scenario));
            continue;
        }
        if (isOurs(argument))
            continue;
        const QtOption qt = qtOption(argument);
        if (qt.name == QLatin1String("platform"))
            command.choosesPlatform = true;
        switch (qt.form) {
        case QtOptionForm::separateValue:
            ++i; // the value, whatever it looks like, is Qt's
            continue;
        case QtOptionForm::flag:
        case QtOptionForm::joinedValue:
            continue;
        case QtOptionForm::none:
            break;
        }
        if (argument.startsWith(QLatin1Char('-')))
            return refusedOption(argument);
    }
    return command;
}

QString launchUsage()
{
    return QStringLiteral(
               "Usage: tonewick [OPTION]... [tonewick://LINK]\n"
               "Remote control for a Yamaha MusicCast AV receiver on your network.\n"
               "A later launch hands its options and link to the Tonewick already running.\n"
               "\n"
               "Options:\n"
               "  --settings               open the settings window\n"
               "  --spotify                open the Spotify browser\n"
               "  --read-only              refuse every command that would change the receiver\n"
               "  --mock                   run on built-in fixture data, without a receiver\n"
               "  --mock-airplay=SCENARIO  how sending this computer's audio goes in fixture mode:\n"
               "                           %1\n"
               "  --mock-discovery-empty   in fixture mode, the receiver search finds none\n"
               "  -h, --help               print this help and exit\n"
               "  --version                print the version and exit\n"
               "\n"
               "Qt's own options (-platform NAME, -style NAME, -reverse, ...) work as well.\n")
        .arg(MockForwardingBackend::scenarioNames().join(QStringLiteral(", ")));
}

QString launchVersion()
{
    return QStringLiteral("Tonewick ") + tonewickVersionNumber();
}

QString tonewickVersionNumber()
{
    return QStringLiteral(TONEWICK_VERSION);
}

} // namespace tw
