/*
 * Builds the settings form as one fixed-width column of sections inside a vertical scroll area.
 * The constructor creates the sections from top to bottom and hands each the store or controller
 * it works on. The display and safety sections are built here and tied to AppSettings in both
 * directions: a change in the control writes the setting, and the setting's change signal writes
 * the control. Comparing values before writing keeps that circle from going round again.
 */
#include "ui/Settings/SettingsView.h"

#include "automation/APIController.h"
#include "store/AppSettings.h"
#include "store/ReceiverStore.h"
#include "ui/Settings/APISettingsSection.h"
#include "ui/Settings/ScenesSettingsSection.h"
#include "ui/Settings/LoginItemModel.h"
#include "ui/Settings/LoginItemSection.h"
#include "ui/Settings/MaxVolumeStepper.h"
#include "ui/Settings/ReceiverDiscoverySection.h"
#include "ui/Settings/SettingsForm.h"
#include "ui/Settings/SpotifySettingsSection.h"
#include "ui/Settings/UnsavedSettingsModel.h"
#include "ui/Tray/MenuBarExtra.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tw {

// The scenes section keeps api as a reference, so the controller must outlive this view.
SettingsView::SettingsView(ReceiverStore &store, APIController &api, SpotifyStore &spotify,
                           QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("settingsForm"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Settings"));
    setFrameShape(QFrame::NoFrame);
    // The scrolling frame is no control: the keyboard moves between the form's controls only,
    // and the form scrolls to the one that takes the focus.
    setFocusPolicy(Qt::NoFocus);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it
    // and the sections in it.
    auto *content = new QWidget;
    content->setFixedWidth(kSettingsFormWidth);
    form_ = new QVBoxLayout(content);
    form_->setContentsMargins(16, 16, 16, 16);
    form_->setSpacing(14);

    // The settings whose change could not be written to the settings file hold for this run
    // only; the line goes once each of them is saved.
    saveProblem_ = footnoteLabel(content, QStringLiteral("settingsSaveProblem"));
    // Replaces the secondary colour that footnoteLabel gave it. The label is in no group box, so
    // the red is checked against the plain window colour.
    setTextColour(*saveProblem_, errorTextColour(*saveProblem_));
    form_->addWidget(saveProblem_);
    unsaved_ = new UnsavedSettingsModel(store.settings(), api, this);
    const auto showSaveProblem = [this] {
        saveProblem_->setText(unsaved_->text());
        saveProblem_->setVisible(!unsaved_->text().isEmpty());
    };
    // textChanged reports later changes only, so the present state is shown by hand once.
    showSaveProblem();
    connect(unsaved_, &UnsavedSettingsModel::textChanged, this, showSaveProblem);

    receiver_ = new ReceiverDiscoverySection(store, content);
    form_->addWidget(receiver_);
    form_->addWidget(displaySection(store));
    form_->addWidget(new SpotifySettingsSection(&spotify, content));
    form_->addWidget(safetySection(store));
    api_ = new APISettingsSection(api, content);
    form_->addWidget(api_);
    scenes_ = new ScenesSettingsSection(api, content);
    form_->addWidget(scenes_);
    // The tray check is passed as a function, not as its result, so the model can ask when it
    // needs to.
    loginItemModel_ = new LoginItemModel(LoginItem(), &MenuBarExtra::isTrayAvailable, this);
    loginItem_ = new LoginItemSection(*loginItemModel_, content);
    form_->addWidget(loginItem_);
    // Takes up spare height, so in a tall window the sections stay together at the top.
    form_->addStretch(1);
    setWidget(content);
    // Leaves room for the scroll bar beside the form, since nothing can be scrolled sideways: a
    // bar 16 wide gives a minimum of 436. SettingsWindow also opens at this width.
    setMinimumWidth(kSettingsFormWidth + verticalScrollBar()->sizeHint().width());
}

// SettingsWindow::present gives this the focus when no widget in the window has it yet.
QWidget &SettingsView::firstControl() const
{
    return receiver_->addressField();
}

QWidget *SettingsView::displaySection(ReceiverStore &store)
{
    auto *section = new QGroupBox(QStringLiteral("Display"));
    frontPanel_ = new QCheckBox(QStringLiteral("Front-panel display"), section);
    auto *layout = new QVBoxLayout(section);
    layout->addWidget(frontPanel_);
    AppSettings &settings = store.settings();
    // Set before the connections are made, so loading the stored value does not write it back.
    frontPanel_->setChecked(settings.frontPanelDisplay());
    connect(frontPanel_, &QCheckBox::toggled, &settings, [&settings](bool on) {
        // When the setting changes elsewhere, the box follows and emits toggled with the value
        // just stored; the comparison ends it there.
        if (settings.frontPanelDisplay() != on)
            settings.setFrontPanelDisplay(on);
    });
    // The box is the context object, so the connection ends with it and the handler cannot run on
    // a deleted box.
    connect(&settings, &AppSettings::frontPanelDisplayChanged, frontPanel_,
            [this, &settings] { frontPanel_->setChecked(settings.frontPanelDisplay()); });
    return section;
}

QWidget *SettingsView::safetySection(ReceiverStore &store)
{
    auto *section = new QGroupBox(QStringLiteral("Safety"));
    maxVolume_ = new MaxVolumeStepper(section);
    auto *label = new QLabel(QStringLiteral("Maximum volume"), section);
    label->setBuddy(maxVolume_);
    auto *footnote = footnoteLabel(section, QStringLiteral("maxVolumeNote"));
    footnote->setText(QString::fromUtf8(kMaxVolumeFootnote));
    auto *layout = new QFormLayout(section);
    layout->addRow(label, maxVolume_);
    layout->addRow(footnote);
    AppSettings &settings = store.settings();
    // As with the display box, the stored value is loaded before anything listens to the stepper.
    maxVolume_->setValue(settings.maxVolumeDB());
    // Each step is saved at once; from then on every volume sent is capped there.
    connect(maxVolume_, &MaxVolumeStepper::valueChanged, &settings, [&settings](double value) {
        // Exact comparison of doubles is enough here, because the value that may come back is the
        // stored one handed to the stepper, not one calculated anew.
        if (settings.maxVolumeDB() != value)
            settings.setMaxVolumeDB(value);
    });
    // Brings the stepper into line when the limit is changed by something other than the stepper.
    connect(&settings, &AppSettings::maxVolumeDBChanged, maxVolume_,
            [this, &settings] { maxVolume_->setValue(settings.maxVolumeDB()); });
    return section;
}

} // namespace tw
