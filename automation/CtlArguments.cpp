/*
 * Turns the command line of tonewickctl into one request, or into a usage error, without touching
 * the bus. split() first separates options from positional words; parseCtlArguments() then settles
 * help, version and list, resolves the zone and matches the remaining commands. A successful parse
 * names a method of the automation interface and its arguments in the order the slot declares
 * them, so both sides have to change together. The help text is partly fixed and partly built from
 * the intent catalogue.
 */
#include "automation/CtlArguments.h"

#include "automation/IntentCatalogue.h"
#include "automation/IntentOptions.h"
#include "store/LaunchCommandLine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tw {
namespace {

// The help text spells this number out as -40.0; change both together.
constexpr double kDefaultVolumeDb = -40.0;

// A token that starts with '-' but is a number ("-30", "-.5") is a value, not an option.
bool looksNegativeNumber(const QString &token)
{
    // The size check keeps token[1] in range. Only the start is examined: "-5x" passes as a value
    // here and is refused later, when volume converts it.
    if (token.size() < 2 || token[0] != QLatin1Char('-'))
        return false;
    return token[1].isDigit() || (token[1] == QLatin1Char('.') && token.size() > 2 && token[2].isDigit());
}

// The Given flags, not the texts, tell whether an option appeared: "--match=" counts as given
// although its text is empty.
struct SplitArguments {
    QStringList positionals;
    QString zone; // empty: not given
    QString match;
    bool zoneGiven = false;
    bool matchGiven = false;
    bool help = false;
    bool version = false;
    QString error;
};

// Makes one pass over the tokens and stops at the first error. The command word stays at the front
// of positionals, and options may stand before, between or after the words.
SplitArguments split(const QStringList &tokens)
{
    SplitArguments out;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &token = tokens[i];
        // A lone "-" is a word, and after "--" even "--help" is one.
        if (optionsEnded || !token.startsWith(QLatin1Char('-')) || looksNegativeNumber(token)
            || token == QLatin1String("-")) {
            out.positionals.append(token);
            continue;
        }
        // Only the first "--" is dropped; a second one is kept as a positional.
        if (token == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // The scan goes on after this, so "--help --bogus" still ends as an unknown option.
        if (token == QLatin1String("--help") || token == QLatin1String("-h")) {
            out.help = true;
            continue;
        }
        if (token == QLatin1String("--version")) {
            out.version = true;
            continue;
        }
        QString name = token;
        QString value;
        bool hasValue = false;
        // Only long options split, at their first '=': "--zone=main" gives "--zone" and "main",
        // while "-z=main" stays whole and is refused below as unknown.
        if (const qsizetype eq = token.indexOf(QLatin1Char('=')); eq > 0 && token.startsWith(QLatin1String("--"))) {
            name = token.left(eq);
            value = token.mid(eq + 1);
            hasValue = true;
        }
        if (name == QLatin1String("--zone") || name == QLatin1String("-z") || name == QLatin1String("--match")
            || name == QLatin1String("-m")) {
            // Tests hasValue rather than an empty value, so "--match=" does not swallow the next
            // token.
            if (!hasValue) {
                if (i + 1 >= tokens.size()) {
                    out.error = QStringLiteral("%1 needs a value.").arg(name);
                    return out;
                }
                // Takes the next token whatever it looks like: in "--match -x" the text is "-x".
                // Advancing i keeps it from being read again as an option.
                value = tokens[++i];
            }
            // One call goes to one zone and lists by one text: a second choice is refused, not
            // taken for the first.
            const bool zone = name == QLatin1String("--zone") || name == QLatin1String("-z");
            // Short and long spellings share one flag, so "-z main --zone zone2" is refused too,
            // and the message names the long form. The multi-argument arg() replaces in one pass,
            // so a typed "%2" is left as it is.
            if (zone ? out.zoneGiven : out.matchGiven) {
                out.error = QStringLiteral("%1 is given twice (\"%2\", then \"%3\"); give it once.")
                                .arg(zone ? QStringLiteral("--zone") : QStringLiteral("--match"),
                                     zone ? out.zone : out.match, value);
                return out;
            }
            (zone ? out.zone : out.match) = value;
            (zone ? out.zoneGiven : out.matchGiven) = true;
            continue;
        }
        out.error = QStringLiteral("Unknown option %1.").arg(token);
        return out;
    }
    return out;
}

// Leaves ok at its default; call() is the one place here that sets it.
CtlParseResult usage(QString error)
{
    CtlParseResult result;
    result.error = std::move(error);
    return result;
}

CtlParseResult call(CtlRequest::Kind kind, QString method, QVariantList arguments)
{
    CtlParseResult result;
    result.ok = true;
    result.request.kind = kind;
    result.request.method = std::move(method);
    result.request.arguments = std::move(arguments);
    return result;
}

// Gives the option's raw value, not the typed word, because the interface takes the zone as a
// string. Without --zone it is main; *error is written only when nullopt is returned.
std::optional<QString> zoneArgument(const SplitArguments &args, QString *error)
{
    if (!args.zoneGiven)
        return rawValue(ZoneOption::main);
    if (const auto zone = zoneOptionFromText(args.zone))
        return rawValue(*zone);
    *error = QStringLiteral("Unknown zone \"%1\": use main (Den) or zone2 (Room).").arg(args.zone);
    return std::nullopt;
}

// Ignores case and surrounding blanks, so " ON " is true. Other words give nullopt, which lets the
// caller refuse them instead of reading them as false.
std::optional<bool> parseFlag(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("on") || t == QLatin1String("yes") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("off") || t == QLatin1String("no") || t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

CtlParseResult parseList(const SplitArguments &args)
{
    if (args.zoneGiven)
        return usage(QStringLiteral("list takes no --zone."));
    // The command word is still counted: "list inputs" has two positionals. A missing word and a
    // surplus one get the same message.
    if (args.positionals.size() != 2)
        return usage(QStringLiteral("Say what to list: inputs, sound-modes or scenes."));
    // The stem builds both method names: "Inputs" gives SuggestedInputs and InputsMatching. A new
    // row therefore needs both slots in AutomationService.
    struct Listable {
        const char *word;
        const char *stem;     // of the interface's methods
        const char *none;     // said when there is none
        const char *noMatch;  // said when none matches, %1 the text
    };
    static constexpr Listable listables[] = {
        {"inputs", "Inputs", "No inputs are known.", "No input matches \"%1\"."},
        {"sound-modes", "SoundModes", "No sound modes are known.", "No sound mode matches \"%1\"."},
        {"scenes", "Scenes", "No scenes are saved.", "No scene matches \"%1\"."},
    };
    const QString what = args.positionals[1];
    const auto found = std::find_if(std::begin(listables), std::end(listables),
                                    [&what](const Listable &l) { return what == QLatin1String(l.word); });
    if (found == std::end(listables))
        return usage(QStringLiteral("Cannot list \"%1\": use inputs, sound-modes or scenes.").arg(what));
    const QString stem = QString::fromLatin1(found->stem);
    CtlParseResult result = args.matchGiven
        ? call(CtlRequest::Kind::list, stem + QStringLiteral("Matching"), {args.match})
        : call(CtlRequest::Kind::list, QStringLiteral("Suggested") + stem, {});
    // An empty list is a valid answer, not an error, so the request carries the sentence for it.
    // "list inputs --match tv" brings: No input matches "tv".
    result.request.emptyListText = args.matchGiven ? QString::fromLatin1(found->noMatch).arg(args.match)
                                                   : QString::fromLatin1(found->none);
    return result;
}

} // namespace

CtlParseResult parseCtlArguments(const QStringList &arguments)
{
    const SplitArguments args = split(arguments);
    if (!args.error.isEmpty())
        return usage(args.error);
    // --help wins over everything else, --version over any command.
    if (args.help || (!args.positionals.isEmpty() && args.positionals.front() == QLatin1String("help")))
        return call(CtlRequest::Kind::help, {}, {});
    if (args.version)
        return call(CtlRequest::Kind::version, {}, {});
    // Also reached when only options were typed, as in "--zone main".
    if (args.positionals.isEmpty())
        return usage(QStringLiteral("Name a command."));

    const QString command = args.positionals.front();
    const QStringList rest = args.positionals.mid(1);
    // Handled before the zone is resolved, because parseList() refuses any --zone itself, and
    // before the --match check, because only list accepts it.
    if (command == QLatin1String("list"))
        return parseList(args);
    if (args.matchGiven)
        return usage(QStringLiteral("--match belongs to the list command."));

    QString error;
    const bool zoneless = command == QLatin1String("sound-mode") || command == QLatin1String("scene");
    if (zoneless && args.zoneGiven)
        return usage(QStringLiteral("%1 always uses the main zone; it takes no --zone.").arg(command));
    // Resolved before the command word is matched, so a bad zone is reported even for an unknown
    // command. For sound-mode and scene it comes out as main and goes unused.
    const std::optional<QString> zone = zoneArgument(args, &error);
    if (!zone)
        return usage(error);

    if (command == QLatin1String("power")) {
        if (rest.size() != 1)
            return usage(QStringLiteral("power needs one value: on or off."));
        const auto power = powerOptionFromText(rest.front());
        if (!power)
            return usage(QStringLiteral("Unknown power \"%1\": use on or off.").arg(rest.front()));
        // Sends the option's raw value, so synonyms such as "off" reach the service in one
        // spelling.
        return call(CtlRequest::Kind::intent, QStringLiteral("SetPower"), {rawValue(*power), *zone});
    }
    if (command == QLatin1String("volume")) {
        if (rest.size() > 1)
            return usage(QStringLiteral("volume takes one number of dB."));
        double db = kDefaultVolumeDb;
        if (!rest.isEmpty()) {
            bool ok = false;
            db = rest.front().toDouble(&ok); // QString::toDouble is locale-independent
            if (!ok || !std::isfinite(db))
                return usage(QStringLiteral("\"%1\" is not a number of dB.").arg(rest.front()));
        }
        return call(CtlRequest::Kind::intent, QStringLiteral("SetVolume"), {db, *zone});
    }
    if (command == QLatin1String("mute") || command == QLatin1String("unmute")) {
        // The command word sets the starting value and only mute may override it: "mute off" sends
        // false, just as "unmute" does, while "unmute true" is refused.
        bool muted = command == QLatin1String("mute");
        if (rest.size() > 1 || (!muted && !rest.isEmpty()))
            return usage(QStringLiteral("%1 takes at most one value.").arg(command));
        if (!rest.isEmpty()) {
            const auto flag = parseFlag(rest.front());
            if (!flag)
                return usage(QStringLiteral("Unknown value \"%1\": use true or false.").arg(rest.front()));
            muted = *flag;
        }
        return call(CtlRequest::Kind::intent, QStringLiteral("Mute"), {muted, *zone});
    }
    if (command == QLatin1String("input") || command == QLatin1String("sound-mode")
        || command == QLatin1String("scene")) {
        if (rest.isEmpty())
            return usage(QStringLiteral("%1 needs a name.").arg(command));
        // Joins the words so that a name needs no quotes: "scene movie night" asks for "movie
        // night".
        const QString name = rest.join(QLatin1Char(' '));
        if (command == QLatin1String("input"))
            return call(CtlRequest::Kind::intent, QStringLiteral("SwitchInput"), {name, *zone});
        if (command == QLatin1String("sound-mode"))
            return call(CtlRequest::Kind::intent, QStringLiteral("SetSoundMode"), {name});
        return call(CtlRequest::Kind::intent, QStringLiteral("RunScene"), {name});
    }
    return usage(QStringLiteral("Unknown command \"%1\".").arg(command));
}

QString ctlHelpText()
{
    QString text = QStringLiteral(
        "Usage: tonewickctl COMMAND [ARGUMENTS] [--zone ZONE]\n"
        "Drives the receiver through the running Tonewick (started when needed, once installed).\n"
        "\n"
        "Commands:\n"
        "  power on|off [--zone ZONE]        Set Power\n"
        "  volume [DB] [--zone ZONE]         Set Volume (default -40.0; a negative number is a value)\n"
        "  mute [true|false] [--zone ZONE]   Mute (default true)\n"
        "  unmute [--zone ZONE]              Mute, set to false\n"
        "  input NAME [--zone ZONE]          Switch Input\n"
        "  sound-mode NAME                   Set Sound Mode (main zone)\n"
        "  scene NAME                        Run Scene\n"
        "  list inputs|sound-modes|scenes [--match TEXT]\n"
        "  --help                            Print this help\n"
        "  --version                         Print the version\n"
        "\n"
        "ZONE is main (Den, Main, Main zone) or zone2 (Room, Zone 2); the default is main.\n"
        "Use -- before a value that starts with a dash.\n"
        "\n"
        "What each command does:\n");
    // Read from the catalogue, so a new intent shows up here by itself, whereas the command table
    // above is edited by hand. Each parameter's placeholder is filled with its title in angle
    // brackets.
    for (const IntentInfo &intent : intentCatalogue()) {
        QList<std::pair<QString, QString>> fields;
        for (const IntentParameterInfo &parameter : intent.parameters)
            fields.append({parameter.name, QLatin1Char('<') + parameter.title + QLatin1Char('>')});
        text += QStringLiteral("  %1: %2\n").arg(intent.title, fillTemplate(intent.summary, fields));
    }
    text += QStringLiteral("\nExamples of what to ask for:\n");
    for (const AppShortcutInfo &shortcut : appShortcuts()) {
        for (const QString &phrase : shortcut.phrases) {
            text += QStringLiteral("  \"%1\"\n").arg(fillTemplate(
                phrase, {{QStringLiteral("applicationName"), QStringLiteral("Tonewick")}}));
        }
    }
    text += QStringLiteral("\nExit status: 0 done, 1 refused (the reason on stderr), 2 usage error.\n");
    return text;
}

QString ctlVersionText()
{
    return QStringLiteral("tonewickctl ") + tonewickVersionNumber();
}

} // namespace tw
