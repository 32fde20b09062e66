/*
 * Builds the form and keeps it in step with the model. User input goes to the model or, for the
 * two check boxes, straight to the controller; the model's changed() then runs refresh(), which
 * sets the controls from the current state. Text being typed in the port field is left alone until
 * Return or loss of focus commits it. Showing and hiding the section tells the model whether
 * switch changes are to be applied.
 */
#include "ui/Settings/APISettingsSection.h"

#include "ui/Settings/APISettingsModel.h"
#include "ui/Controls/ElidedLabel.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tw {
namespace {
// The colour of a line of the section in this tone, readable where that line is drawn.
QColor toneColour(APISettingsModel::Tone tone, const QWidget &line)
{
    switch (tone) {
    case APISettingsModel::Tone::green: return successTextColour(line);
    case APISettingsModel::Tone::red: return errorTextColour(line);
    case APISettingsModel::Tone::secondary: break;
    }
    return secondaryTextColour(line);
}
} // namespace

// The model and the controls made here are children of this section, so Qt deletes them with it.
APISettingsSection::APISettingsSection(APIController &api, QWidget *parent)
    : QGroupBox(QStringLiteral("API"), parent),
      model_(new APISettingsModel(api, this)),
      enabled_(new QCheckBox(QStringLiteral("Local HTTP API"), this)),
      port_(new QLineEdit(this)),
      localhostOnly_(new QCheckBox(QStringLiteral("Localhost only"), this)),
      token_(new ElidedLabel(this)),
      show_(new QPushButton(this)),
      copy_(new QPushButton(this)),
      regenerate_(new QPushButton(QStringLiteral("Regenerate Token"), this)),
      tokenError_(footnoteLabel(this, QStringLiteral("tokenError"))),
      statusIcon_(new QLabel(this)),
      status_(footnoteLabel(this, QStringLiteral("apiStatus")))
{
    port_->setAccessibleName(QStringLiteral("Port"));
    port_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    port_->setFixedWidth(70);

    token_->setTextFormat(Qt::PlainText);
    token_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() * 0.85);
    token_->setFont(mono);
    // Both ends of a token tell it apart: a token too long for its row loses its middle, and
    // the cut is a proportional "…" that no character of a token looks like.
    token_->setElideMode(Qt::ElideMiddle);
    QFont markFont = font();
    markFont.setPointSizeF(mono.pointSizeF());
    token_->setMarkFont(markFont);
    token_->setAccessibleDescription(QStringLiteral("Token"));
    setTextColour(*tokenError_, errorTextColour(*tokenError_));
    statusIcon_->setAccessibleName(QString());

    auto *tokenRow = new QHBoxLayout;
    tokenRow->setSpacing(6);
    // The token alone stretches; the buttons beside it keep their own width.
    tokenRow->addWidget(token_, 1, Qt::AlignVCenter);
    tokenRow->addWidget(show_, 0, Qt::AlignVCenter);
    tokenRow->addWidget(copy_, 0, Qt::AlignVCenter);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(4);
    statusRow->addWidget(statusIcon_, 0, Qt::AlignTop);
    statusRow->addWidget(status_, 1);

    auto *form = new QFormLayout(this);
    form->addRow(enabled_);
    auto *portLabel = new QLabel(QStringLiteral("Port"), this);
    portLabel->setBuddy(port_);
    form->addRow(portLabel, port_);
    form->addRow(localhostOnly_);
    form->addRow(new QLabel(QStringLiteral("Token"), this), tokenRow);
    form->addRow(regenerate_);
    form->addRow(tokenError_);
    form->addRow(statusRow);
    auto *help = footnoteLabel(this, QStringLiteral("apiHelp"));
    help->setText(QString::fromUtf8(kAPIHelpText));
    form->addRow(help);

    APIController &controller = model_->api();
    // toggled also fires when refresh() calls setChecked() with a different value. The controller
    // then gets back the value it already holds, and the next refresh() changes nothing in the
    // box, so the exchange ends.
    connect(enabled_, &QCheckBox::toggled, this, [&controller](bool on) { controller.setEnabled(on); });
    connect(localhostOnly_, &QCheckBox::toggled, this, [&controller](bool on) { controller.setLocalhostOnly(on); });
    // Return commits and applies; leaving the field only commits. Text that is no whole number
    // goes back to the stored port.
    connect(port_, &QLineEdit::returnPressed, this, [this] {
        // Return emits returnPressed first and editingFinished after it. By the second commit the
        // field shows the stored port again, so that port is merely stored once more.
        model_->submitPort(port_->text());
        showStoredPort();
    });
    connect(port_, &QLineEdit::editingFinished, this, [this] {
        model_->commitPort(port_->text());
        showStoredPort();
    });
    connect(show_, &QPushButton::clicked, model_, &APISettingsModel::toggleShowToken);
    connect(copy_, &QPushButton::clicked, model_, &APISettingsModel::copyToken);
    connect(regenerate_, &QPushButton::clicked, model_, &APISettingsModel::regenerateToken);
    connect(model_, &APISettingsModel::changed, this, &APISettingsSection::refresh);
    // Comes last because it needs the finished widgets; the show and copy buttons get their first
    // texts from it.
    refresh();
}

APISettingsSection::~APISettingsSection()
{
    // The port field commits when it loses focus, which its destruction would make it do.
    port_->disconnect(this);
    // The model is deleted later, with the other children; until then its changed() must not reach
    // refresh() on a half-destroyed section.
    model_->disconnect(this);
}

// The port is rewritten unless the field has both focus and uncommitted typing: with focus but no
// edits it still follows the controller.
void APISettingsSection::refresh()
{
    const APIController &api = model_->api();
    enabled_->setChecked(api.enabled());
    localhostOnly_->setChecked(api.localhostOnly());
    // Typing in the field is the user's until it is committed.
    if (!port_->hasFocus() || !port_->isModified())
        port_->setText(model_->portText());
    token_->setText(model_->tokenText());
    show_->setText(model_->showTitle());
    copy_->setText(model_->copyTitle());
    copy_->setEnabled(model_->canCopy());
    tokenError_->setText(api.tokenError().value_or(QString()));
    tokenError_->setVisible(api.tokenError().has_value());
    const QColor colour = toneColour(model_->statusTone(), *status_);
    // The icon is as tall as a line of the status text, and the device pixel ratio keeps it sharp
    // on scaled screens.
    const int iconSize = status_->fontMetrics().height();
    statusIcon_->setPixmap(IconRegistry::pixmap(model_->statusSymbol(), iconSize, colour, devicePixelRatioF()));
    status_->setText(api.statusText());
    setTextColour(*status_, colour);
}

// Unlike refresh(), this replaces the text even while the field has focus, as it still has after
// Return. That is how refused text such as "abc" gives way to the stored port.
void APISettingsSection::showStoredPort()
{
    port_->setText(model_->portText());
    port_->setModified(false);
}

void APISettingsSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    model_->setShown(true);
}

void APISettingsSection::hideEvent(QHideEvent *event)
{
    QGroupBox::hideEvent(event);
    model_->setShown(false);
}

void APISettingsSection::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    // The port's digits depend on the locale, so they are written anew.
    if (event->type() == QEvent::LocaleChange)
        refresh();
}

} // namespace tw
