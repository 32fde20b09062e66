#pragma once
// The tonewick program's command line as a whole, read by one parser: what it asks for before
// anything starts (the usage, the version, or a refusal), Tonewick's own switches and links in
// order, Qt's platform and display choices, and the usage text. LaunchOptions, the store and
// the shell read the switches from here.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tw {

inline constexpr auto kUrlScheme = "tonewick";

struct LaunchCommand {
    enum class Kind { run, help, version, refused };
    Kind kind = Kind::run;
    QString error; // for refused: one line, without the program's name
    // Tonewick's switches and tonewick: links, in their order; without Qt's options, their
    // values and "--".
    QStringList arguments;
    // The values of Qt's -platform and -display options, when given (the last one counts, as
    // for Qt).
    QString platform;
    QString display;

    // The switches that take effect only when a run starts (fixture mode, read-only mode and
    // the fixture variants), one of each; of several --mock-airplay= the last.
    QStringList startOptions() const;
};

// `arguments` excludes the program name. The first of --help, --version and a refusal decides:
// an option that is neither ours nor Qt's (one dash or two), an unknown --mock-airplay
// scenario, or a word that is no tonewick: link; last, a fixture variant (--mock-airplay=,
// --mock-discovery-empty) without --mock. After "--" nothing is an option: a link is
// still a link, anything else is refused. Qt's own options (one dash or two, a value joined
// by "=" or as the next argument) are left to Qt.
LaunchCommand readLaunchCommand(const QStringList &arguments);

// Whether an argument is a tonewick: link (the scheme in any case), which a launch hands on.
bool isLaunchLink(const QString &argument);
// The link such an argument names, read strictly; none when it is malformed.
std::optional<QUrl> launchLinkUrl(const QString &argument);

// The refusal of a later launch that asks for start options this run was not started with
// ("Tonewick is already running without --read-only; quit it first."), or that lacks --mock
// while this run has it ("Tonewick is already running with --mock; quit it first."); empty
// when the launch fits this run. `handedOver` is the later launch's arguments.
QString startOptionsNotTaken(const LaunchCommand &running, const QStringList &handedOver);

// What --help prints.
QString launchUsage();
// What --version prints: "Tonewick <version>".
QString launchVersion();
// The version alone ("0.1"), which tonewickctl --version prints too.
QString tonewickVersionNumber();

inline constexpr int kLaunchUsageExitCode = 2;

} // namespace tw
