/*
 * Builds a form of text rows, a check box and a receiver chooser over state that is owned
 * elsewhere. The constructor makes the widgets, connects the change signals of the settings, the
 * summary model, the API controller and the Spotify store to refreshTexts, and then calls it once.
 * refreshTexts rewrites every text row from its source, whichever signal arrived. The check box is
 * wired both ways: a toggle writes the setting, and the setting's signal sets the box.
 */
#include "ui/SettingsView.h"

#include "automation/APIController.h"
#include "spotify/SpotifyStore.h"
#include "store/AppSettings.h"
#include "store/ReceiverStore.h"
#include "ui/PanelColors.h"
#include "ui/PanelDivider.h"
#include "ui/ReceiverSection.h"
#include "ui/StoreSummaryModel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {
namespace {
// Plain text keeps markup characters in a host or user name from being rendered as rich text. The
// value can be selected with the mouse, so it can be copied.
QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, panelLabel());
    label->setPalette(palette);
    return label;
}

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, panelLabelSecondary());
    label->setPalette(palette);
    return label;
}
} // namespace

SettingsView::SettingsView(ReceiverStore &store, APIController &api, SpotifyStore &spotify,
                           QWidget *parent)
    : BrushedMetalBackground(parent),
      store_(store),
      api_(api),
      spotify_(spotify),
      model_(new StoreSummaryModel(store, this))
{
    setMinimumSize(560, 420);
    receiver_ = valueLabel(this, QStringLiteral("receiver"));
    status_ = valueLabel(this, QStringLiteral("statusLine"));
    maxVolume_ = valueLabel(this, QStringLiteral("maxVolume"));
    apiState_ = valueLabel(this, QStringLiteral("api"));
    spotifyState_ = valueLabel(this, QStringLiteral("spotify"));
    frontPanel_ = new QCheckBox(QStringLiteral("Show the front-panel display"), this);
    QPalette boxPalette = frontPanel_->palette();
    boxPalette.setColor(QPalette::WindowText, panelLabel());
    frontPanel_->setPalette(boxPalette);

    receiverSection_ = new ReceiverSection(store, this);

    auto *form = new QFormLayout;
    form->addRow(captionLabel(QStringLiteral("Receiver"), this), receiver_);
    form->addRow(captionLabel(QStringLiteral("Choose"), this), receiverSection_);
    form->addRow(captionLabel(QStringLiteral("Status"), this), status_);
    form->addRow(captionLabel(QStringLiteral("Maximum volume"), this), maxVolume_);
    form->addRow(captionLabel(QStringLiteral("Display"), this), frontPanel_);
    form->addRow(captionLabel(QStringLiteral("Local API"), this), apiState_);
    form->addRow(captionLabel(QStringLiteral("Spotify"), this), spotifyState_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->addLayout(form);
    layout->addStretch(1);

    AppSettings &settings = store_.settings();
    // The comparison stops an echo. When the setting turns off elsewhere, refreshTexts unchecks
    // the box, toggled(false) arrives here, the setting is already false and nothing is written
    // back.
    connect(frontPanel_, &QCheckBox::toggled, &settings, [&settings](bool on) {
        if (settings.frontPanelDisplay() != on)
            settings.setFrontPanelDisplay(on);
    });
    // The braced list deduces one pointer type, so a signal added here must have the same
    // signature as the others.
    for (auto signal : {&AppSettings::frontPanelDisplayChanged, &AppSettings::hostChanged,
                        &AppSettings::maxVolumeDBChanged})
        connect(&settings, signal, this, &SettingsView::refreshTexts);
    connect(model_, &StoreSummaryModel::summaryChanged, this, &SettingsView::refreshTexts);
    connect(&api_, &APIController::stateChanged, this, &SettingsView::refreshTexts);
    connect(&spotify_, &SpotifyStore::isSignedInChanged, this, &SettingsView::refreshTexts);
    connect(&spotify_, &SpotifyStore::userNameChanged, this, &SettingsView::refreshTexts);
    // The value labels have no text until this call. It must stay after the creation of every
    // widget, because refreshTexts uses them all.
    refreshTexts();
}

// A host of nothing but spaces trims to empty and counts as not saved. With the zone title "Main"
// and the host " amp " the row reads "Main  ·  amp".
QString SettingsView::receiverText() const
{
    const QString host = store_.settings().host().trimmed();
    const QString where = host.isEmpty() ? QStringLiteral("No receiver address saved") : host;
    return model_->summary().zoneTitle + QStringLiteral("  \u00b7  ") + where;
}

QString SettingsView::apiText() const
{
    return api_.statusText();
}

QString SettingsView::spotifyText() const
{
    if (!spotify_.isSignedIn())
        return QStringLiteral("Not signed in");
    // The name can be absent while signed in; the row then reads "Signed in as a Spotify user".
    return QStringLiteral("Signed in as ") + spotify_.userName().value_or(QStringLiteral("a Spotify user"));
}

void SettingsView::refreshTexts()
{
    const AppSettings &settings = store_.settings();
    receiver_->setText(receiverText());
    status_->setText(model_->summary().statusLine);
    maxVolume_->setText(volumeText(settings.maxVolumeDB()));
    // Emits toggled only if the state really changes, and the handler in the constructor then
    // finds the setting equal.
    frontPanel_->setChecked(settings.frontPanelDisplay());
    apiState_->setText(apiText());
    spotifyState_->setText(spotifyText());
}

} // namespace tw
