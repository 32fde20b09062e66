/*
 * Turns the APIController's state into texts, tones and flags for a view, and the view's actions
 * into controller calls. The controller's signals are merged into one changed(), after which a
 * view reads everything again. The work returned by refreshToken(), apply() and regenerateToken()
 * is handed to spawnDetached(), so the methods here do not report its outcome.
 */
#include "ui/Settings/APISettingsModel.h"

#include "platform/Detached.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>

#include <climits>

namespace tw {
namespace {
constexpr int kBulletCount = 12;

// The same options serve printing and parsing: where the locale groups with commas, 8080 is shown
// as "8080" and "8,080" is refused.
QLocale ungroupedLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}
} // namespace

APISettingsModel::APISettingsModel(APIController &api, QObject *parent) : QObject(parent), api_(api)
{
    for (auto signal : {&APIController::enabledChanged, &APIController::portChanged,
                        &APIController::localhostOnlyChanged, &APIController::stateChanged,
                        &APIController::tokenChanged, &APIController::tokenErrorChanged})
        connect(&api_, signal, this, &APISettingsModel::changed);
    // A change of either switch, whoever makes it, applies while the section is on screen.
    connect(&api_, &APIController::enabledChanged, this, &APISettingsModel::startApply);
    connect(&api_, &APIController::localhostOnlyChanged, this, &APISettingsModel::startApply);
}

QString APISettingsModel::tokenText() const
{
    if (!showToken_)
        return QString(kBulletCount, QChar(0x2022));
    return api_.token().value_or(QStringLiteral("\u2014"));
}

QString APISettingsModel::showTitle() const
{
    return showToken_ ? QStringLiteral("Hide") : QStringLiteral("Show");
}

QString APISettingsModel::copyTitle() const
{
    return copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy");
}

bool APISettingsModel::canCopy() const
{
    // Does not depend on showToken_: a hidden token can be copied too.
    return api_.token().has_value();
}

QString APISettingsModel::statusSymbol() const
{
    switch (api_.state().kind) {
    case APIController::State::Kind::running: return QStringLiteral("checkmark.circle.fill");
    case APIController::State::Kind::failed: return QStringLiteral("exclamationmark.triangle.fill");
    case APIController::State::Kind::starting: return QStringLiteral("hourglass");
    case APIController::State::Kind::off: break;
    }
    return QStringLiteral("circle");
}

APISettingsModel::Tone APISettingsModel::statusTone() const
{
    switch (api_.state().kind) {
    case APIController::State::Kind::running: return Tone::green;
    case APIController::State::Kind::failed: return Tone::red;
    default: return Tone::secondary;
    }
}

QString APISettingsModel::portText() const
{
    return ungroupedLocale().toString(api_.port());
}

// Surrounding blanks are dropped; text that is no number or overflows an int gives nothing. The
// sign and the port range are not judged here, so "-5" gives -5.
std::optional<int> APISettingsModel::parsePort(const QString &text)
{
    const QLocale locale = ungroupedLocale();
    const QString trimmed = text.trimmed();
    bool ok = false;
    int value = locale.toInt(trimmed, &ok);
    // A leading plus is a sign like the minus, whatever the locale says.
    const QString unsigned_ = trimmed.mid(1);
    // Second try without the plus, for a locale that refuses it: "+80" is read as "80". The sign
    // checks keep "+-5" from passing as -5.
    if (!ok && trimmed.startsWith(QLatin1Char('+')) && !unsigned_.startsWith(QLatin1Char('+'))
        && !unsigned_.startsWith(QLatin1Char('-')))
        value = locale.toInt(unsigned_, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void APISettingsModel::setShown(bool shown)
{
    // A repeated call with the same value does not load the token again.
    if (shown == shown_)
        return;
    shown_ = shown;
    if (shown_)
        spawnDetached(api_.refreshToken(), QStringLiteral("API token"));
}

bool APISettingsModel::commitPort(const QString &text)
{
    const std::optional<int> port = parsePort(text);
    if (port)
        api_.setPort(*port);
    // Sent for refused text too, so a listener reads the stored port again.
    Q_EMIT changed();
    return port.has_value();
}

void APISettingsModel::submitPort(const QString &text)
{
    // The result is not looked at: an apply starts even when the text was refused.
    commitPort(text);
    spawnDetached(api_.apply(), QStringLiteral("API apply"));
}

void APISettingsModel::toggleShowToken()
{
    showToken_ = !showToken_;
    Q_EMIT changed();
}

void APISettingsModel::copyToken()
{
    if (!api_.token())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(*api_.token());
    // Stays set until regenerateToken(), so the button keeps saying "Copied".
    copied_ = true;
    Q_EMIT changed();
}

void APISettingsModel::regenerateToken()
{
    // The clipboard may still hold the old token, so "Copied" is withdrawn before a new one is
    // asked for.
    copied_ = false;
    Q_EMIT changed();
    spawnDetached(api_.regenerateToken(), QStringLiteral("new API token"));
}

void APISettingsModel::startApply()
{
    if (shown_)
        spawnDetached(api_.apply(), QStringLiteral("API apply"));
}

} // namespace tw
