/*
 * Turns an argument list, without the program's name, into one LaunchCommand. readLaunchCommand
 * walks the list once from left to right, collects Tonewick's own arguments, leaves Qt's alone and
 * passes everything that ends the launch to decide. The fixture variants are checked after the
 * walk, because --mock may stand behind them. startOptions narrows the collected arguments to
 * those fixed at the start of a run, and startOptionsNotTaken reads a later launch with the same
 * parser and compares the two sets. Nothing here prints or exits; the outcome lies in the returned
 * values.
 */
#include "store/LaunchCommandLine.h"

#include "macaudio/MockForwardingBackend.h"
#include "store/LaunchOptions.h"

#include <array>

namespace tw {
namespace {

constexpr auto kHelpArgument = "--help";
constexpr auto kShortHelpArgument = "-h";
constexpr auto kVersionArgument = "--version";
// Ends the options: what follows is no option, whatever it looks like.
constexpr auto kEndOfOptions = "--";

// Qt's own command-line options (QGuiApplication, QApplication and the xcb platform), by name
// without the dash; Qt takes each with one dash or two.
constexpr std::array kQtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "geometry", "title", "icon", "session", "display", "name", "visual",
    "style", "stylesheet", "qmljsdebugger",
};
constexpr std::array kQtFlags{"reverse", "testability", "widgetcount", "nograb", "dograb", "sync"};

// Exact matches for the switches without a value, a prefix match for --mock-airplay=, so a
// scenario passes here even when it is empty or misspelt. Code that needs a valid one has to test
// it first, as readLaunchCommand does.
bool isOurs(const QString &argument)
{
    static const std::array kOurSwitches{kMockArgument, kReadOnlyArgument, kMockDiscoveryEmptyArgument,
                                         kSettingsArgument, kSpotifyArgument};
    for (const char *known : kOurSwitches)
        if (argument == QLatin1String(known))
            return true;
    return argument.startsWith(QLatin1String(kMockAirPlayPrefix));
}

// The first decision stands: a later --help, --version or refusal does not replace it.
void decide(LaunchCommand &command, LaunchCommand::Kind kind, const QString &error = {})
{
    // Kind::run doubles as "not yet decided", so a decision is stored only while the kind is still
    // the default one.
    if (command.kind != LaunchCommand::Kind::run)
        return;
    command.kind = kind;
    command.error = error;
}

// The refusal of an option that is neither ours nor Qt's (a mistyped switch must not start a
// run that ignores it); one of ours spelt with one dash is named with its two.
QString unknownOption(const QString &argument)
{
    const QString unknown = QStringLiteral("unknown option \u201C%1\u201D").arg(argument);
    const QString twoDashes = QLatin1Char('-') + argument;
    if (!argument.startsWith(QLatin1String("--")) && isOurs(twoDashes))
        return unknown + QStringLiteral("; Tonewick's options take two dashes: \u201C%1\u201D.").arg(twoDashes);
    return unknown + QLatin1Char('.');
}

// A word that is no link is nobody's: refused wherever it stands, so that none is dropped.
QString unexpectedWord(const QString &argument, bool afterEndOfOptions)
{
    if (afterEndOfOptions)
        return QStringLiteral("\u201C%1\u201D follows \u201C--\u201D, where only a tonewick:// link may stand.")
            .arg(argument);
    return QStringLiteral("\u201C%1\u201D is neither an option nor a tonewick:// link.").arg(argument);
}

enum class QtOptionForm { none, flag, joinedValue, separateValue };

struct QtOption {
    QtOptionForm form = QtOptionForm::none;
    QString name;
};

// Sorts by name alone: one or two leading dashes are cut, then everything from the first "=" on.
// "-platform xcb" gives separateValue, "--platform=xcb" gives joinedValue, both with the name
// platform; "-reverse" gives flag, and an unlisted name gives none. A joined value itself is not
// returned.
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
    // A flag takes no value, so "-reverse=1" is not recognised and ends up refused.
    if (!joined) {
        for (const char *flag : kQtFlags)
            if (name == QLatin1String(flag))
                return {QtOptionForm::flag, name};
    }
    return {};
}

bool isFixtureVariant(const QString &argument)
{
    return argument == QLatin1String(kMockDiscoveryEmptyArgument) || argument.startsWith(QLatin1String(kMockAirPlayPrefix));
}

bool isStartOption(const QString &argument)
{
    return argument == QLatin1String(kMockArgument) || argument == QLatin1String(kReadOnlyArgument)
        || isFixtureVariant(argument);
}

// Qt reads the platform and the display from the value that follows the option's name.
void noteQtValue(LaunchCommand &command, const QString &name, const QString &value)
{
    if (name == QLatin1String("platform"))
        command.platform = value;
    else if (name == QLatin1String("display"))
        command.display = value;
}


// "a", "a and b", "a, b and c".
QString namedTogether(QStringList names)
{
    // The list must not be empty, since takeLast needs an element; both callers return earlier
    // when it is. For a, b and c it takes c, joins a and b with a comma, then puts c after "and".
    QString named = names.takeLast();
    if (!names.isEmpty())
        named = names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + named;
    return named;
}

// The refusal of fixture variants without fixture mode, where they would change nothing;
// empty when there are none or --mock is given.
QString variantsWithoutMock(const QStringList &arguments)
{
    if (arguments.contains(QLatin1String(kMockArgument)))
        return {};
    QStringList variants;
    for (const QString &argument : arguments) {
        // A variant given twice is named once, so the verb below counts distinct ones:
        // --mock-discovery-empty twice gives "needs", together with --mock-airplay=network it
        // gives "need".
        if (isFixtureVariant(argument) && !variants.contains(argument))
            variants << argument;
    }
    if (variants.isEmpty())
        return {};
    const QString verb = variants.size() == 1 ? QStringLiteral("needs") : QStringLiteral("need");
    return QStringLiteral("%1 %2 --mock.").arg(namedTogether(variants), verb);
}

} // namespace

LaunchCommand readLaunchCommand(const QStringList &arguments)
{
    LaunchCommand command;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // An empty argument has no dash and lands here too, as does a second "--"; neither is a
        // link, so both are refused.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-'))) {
            if (isLaunchLink(argument))
                command.arguments << argument;
            else
                decide(command, LaunchCommand::Kind::refused, unexpectedWord(argument, optionsEnded));
            continue;
        }
        if (argument == QLatin1String(kEndOfOptions)) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String(kHelpArgument) || argument == QLatin1String(kShortHelpArgument)) {
            decide(command, LaunchCommand::Kind::help);
            continue;
        }
        if (argument == QLatin1String(kVersionArgument)) {
            decide(command, LaunchCommand::Kind::version);
            continue;
        }
        // Has to stand before the isOurs test, which would accept the prefix with any scenario. A
        // refused scenario is not collected, so the arguments hold only those that parseScenario
        // accepts.
        if (argument.startsWith(QLatin1String(kMockAirPlayPrefix))) {
            const QString scenario = argument.mid(QLatin1String(kMockAirPlayPrefix).size());
            if (MockForwardingBackend::parseScenario(scenario))
                command.arguments << argument;
            else
                decide(command, LaunchCommand::Kind::refused,
                       QStringLiteral("unknown scenario \u201C%1\u201D for --mock-airplay.").arg(scenario));
            continue;
        }
        if (isOurs(argument)) {
            command.arguments << argument;
            continue;
        }
        const QtOption qt = qtOption(argument);
        switch (qt.form) {
        case QtOptionForm::separateValue:
            // The value, whatever it looks like, is Qt's.
            if (++i < arguments.size())
                noteQtValue(command, qt.name, arguments.at(i));
            continue;
        case QtOptionForm::flag:
        case QtOptionForm::joinedValue:
            continue;
        case QtOptionForm::none:
            break;
        }
        decide(command, LaunchCommand::Kind::refused, unknownOption(argument));
    }
    // This needs the whole list: "--mock-discovery-empty --mock" is accepted, the first switch
    // alone is refused. Coming last, it cannot replace an earlier help, version or refusal.
    if (const QString refusal = variantsWithoutMock(command.arguments); !refusal.isEmpty())
        decide(command, LaunchCommand::Kind::refused, refusal);
    return command;
}

// Keeps the order without duplicates, except that a newer --mock-airplay= drops the earlier one
// and goes to the end: "--mock-airplay=network --mock --mock-airplay=refused" gives --mock, then
// --mock-airplay=refused.
QStringList LaunchCommand::startOptions() const
{
    QStringList options;
    for (const QString &argument : arguments) {
        if (!isStartOption(argument))
            continue;
        if (argument.startsWith(QLatin1String(kMockAirPlayPrefix)))
            options.removeIf([](const QString &seen) { return seen.startsWith(QLatin1String(kMockAirPlayPrefix)); });
        if (!options.contains(argument))
            options << argument;
    }
    return options;
}

// Looks at the prefix only, so a malformed link or a bare "tonewick:" counts as one; launchLinkUrl
// decides whether it can be read.
bool isLaunchLink(const QString &argument)
{
    return argument.startsWith(QLatin1String(kUrlScheme) + QLatin1Char(':'), Qt::CaseInsensitive);
}

std::optional<QUrl> launchLinkUrl(const QString &argument)
{
    // StrictMode reports a malformed link as invalid, where the tolerant default would try to
    // repair it.
    const QUrl url(argument, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String(kUrlScheme), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return url;
}

// Options are compared as whole strings, so a run with --mock-airplay=network does not satisfy a
// launch with --mock-airplay=refused. Apart from --mock the check goes one way: a run with
// --read-only takes a launch that lacks it. The kind of the later command line is not looked at
// here.
QString startOptionsNotTaken(const LaunchCommand &running, const QStringList &handedOver)
{
    const QStringList own = running.startOptions();
    const QStringList asked = readLaunchCommand(handedOver).startOptions();
    // A launch meant for the real receiver must not end up on fixture data.
    const QLatin1String mock(kMockArgument);
    if (own.contains(mock) && !asked.contains(mock))
        return QStringLiteral("Tonewick is already running with --mock; quit it first.");
    QStringList missing;
    for (const QString &option : asked) {
        if (!own.contains(option))
            missing << option;
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("Tonewick is already running without %1; quit it first.").arg(namedTogether(missing));
}

QString launchUsage()
{
    // The scenario list comes from the class whose parseScenario judges the switch; the other
    // options are written out by hand and need an edit when a switch is added.
    return QStringLiteral(
               "Usage: tonewick [OPTION]... [tonewick://LINK]\n"
               "Remote control for a Yamaha MusicCast AV receiver on your network.\n"
               "A later launch hands its options and link to the Tonewick already running; it\n"
               "refuses --mock, --read-only and the fixture variants unless that one runs with them,\n"
               "and any launch without --mock while that one runs with it.\n"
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
               "Qt's own options (-platform NAME, -style NAME, -reverse, ...) work as well.\n"
               "After \"--\" nothing is an option: only a tonewick:// link may follow.\n")
        .arg(MockForwardingBackend::scenarioNames().join(QStringLiteral(", ")));
}

QString launchVersion()
{
    return QStringLiteral("Tonewick ") + tonewickVersionNumber();
}

QString tonewickVersionNumber()
{
    // TONEWICK_VERSION has to expand to a string literal, because QStringLiteral takes its text at
    // compile time.
    return QStringLiteral(TONEWICK_VERSION);
}

} // namespace tw
