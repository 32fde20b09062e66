#pragma once
// The six intents as data: titles, parameters with their defaults, parameter summaries, and
// the ready-made shortcut phrases (shown by `tonewickctl --help` as examples).

#include <QList>
#include <QString>
#include <QStringList>

namespace tw {

struct IntentParameterInfo {
    QString name;         // "power", "db", ...
    QString title;        // "Power", "Volume (dB)", ...
    QString defaultValue; // empty: no default
};

struct IntentInfo {
    QString typeName; // "SetPowerIntent"
    QString title;    // "Set Power"
    QList<IntentParameterInfo> parameters;
    QString summary; // "Turn {zone} {power}": parameters in braces
};

struct AppShortcutInfo {
    QString intentType;
    QStringList phrases; // {applicationName} and parameters in braces
    QString shortTitle;
    QString systemImage;
};

const QList<IntentInfo> &intentCatalogue();
const IntentInfo *intentInfo(const QString &typeName);
const QList<AppShortcutInfo> &appShortcuts();

// Fills a template's {name} fields from the pairs given; unknown fields stay as they are.
QString fillTemplate(QString text, const QList<std::pair<QString, QString>> &values);

} // namespace tw
