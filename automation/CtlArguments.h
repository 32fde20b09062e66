#pragma once
// tonewickctl's command line: turns the arguments into one call of the automation
// interface, or a usage error; and the help text with the intents' summaries and phrases.

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tw {

struct CtlRequest {
    enum class Kind { intent, list, help, version };
    Kind kind = Kind::help;
    QString method;          // the interface's method
    QVariantList arguments;  // its arguments, in order
    QString emptyListText;   // a list's answer when it holds nothing ("No scenes are saved.")
};

struct CtlParseResult {
    bool ok = false;
    CtlRequest request;
    QString error; // usage error text when !ok
};

// `arguments` excludes the program name.
CtlParseResult parseCtlArguments(const QStringList &arguments);

QString ctlHelpText();
// What --version prints: "tonewickctl <version>", Tonewick's version.
QString ctlVersionText();

} // namespace tw
