#pragma once
// The tonewick program's command line as a whole: what it asks for before anything starts
// (the usage, the version, or a refusal of an option nobody reads) and the usage text.
// The switches themselves are read where they take effect (LaunchOptions, the shell).

#include <QString>
#include <QStringList>

namespace tw {

struct LaunchCommand {
    enum class Kind { run, help, version, refused };
    Kind kind = Kind::run;
    QString error; // for refused: one line, without the program's name
    bool choosesPlatform = false; // Qt's -platform option names the display back end
};

// `arguments` excludes the program name. The first of --help, --version, an option that is
// neither ours nor Qt's (one dash or two) or an unknown --mock-airplay scenario decides; Qt's
// own options (one dash or two, a value joined by "=" or as the next argument), tonewick:
// links and other words are left to their readers.
LaunchCommand readLaunchCommand(const QStringList &arguments);

// What --help prints.
QString launchUsage();
// What --version prints: "Tonewick <version>".
QString launchVersion();
// The version alone ("0.1"), which tonewickctl --version prints too.
QString tonewickVersionNumber();

inline constexpr int kLaunchUsageExitCode = 2;

} // namespace tw
