/*
 * Builds the save-scene dialog around a SaveSceneModel that it owns. The first showing starts the
 * status read; each changed() from the model then runs refresh(), which redraws from the model and
 * creates the checkboxes once the status is there. Typing and ticking go to the model and come
 * back the same way. The model's saved() closes the sheet as accepted.
 */
#include "ui/Settings/SaveSceneSheet.h"

#include "ui/Settings/SaveSceneModel.h"
#include "ui/Controls/ButtonText.h"
#include "ui/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

SaveSceneSheet::SaveSceneSheet(APIController &api, QWidget *parent)
    : QDialog(parent),
      model_(new SaveSceneModel(api, this)),
      name_(new QLineEdit(this)),
      loading_(new QProgressBar(this)),
      heading_(footnoteLabel(this, QStringLiteral("currentHeading"))),
      fieldsLayout_(new QVBoxLayout),
      error_(footnoteLabel(this, QStringLiteral("sceneError"))),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      save_(new QPushButton(QStringLiteral("Save"), this))
{
    setObjectName(QStringLiteral("saveSceneSheet"));
    setWindowTitle(QStringLiteral("Save Current as Scene"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kSaveSceneSheetWidth);
    auto *title = new QLabel(QStringLiteral("Save Current as Scene"), this);
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    name_->setAccessibleName(QStringLiteral("Scene name"));
    name_->setPlaceholderText(QStringLiteral("Scene name"));
    loading_->setRange(0, 0);
    loading_->setTextVisible(false);
    loading_->setFixedSize(48, 10);
    loading_->setAccessibleName(QStringLiteral("Reading the current settings"));
    setTextColour(*error_, errorTextColour(*error_));
    fieldsLayout_->setSpacing(12);
    // Return in the name field presses Save. Cancel gives up auto-default so that it does not
    // become the default button when it gains focus.
    save_->setDefault(true);
    save_->setAutoDefault(true);
    cancel_->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(title);
    column->addWidget(name_);
    column->addWidget(loading_);
    column->addWidget(heading_);
    column->addLayout(fieldsLayout_);
    column->addWidget(error_);
    column->addLayout(buttons);

    // Every change, typed or set by a screen reader, names the scene.
    connect(name_, &QLineEdit::textChanged, model_, &SaveSceneModel::setName);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, model_, [this] {
        if (model_->canSave())
            model_->save();
    });
    connect(model_, &SaveSceneModel::saved, this, &QDialog::accept);
    // refresh() never writes to the name field, so typing cannot loop through setName() and
    // changed() back into the field.
    connect(model_, &SaveSceneModel::changed, this, &SaveSceneSheet::refresh);
    refresh();
}

void SaveSceneSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // exchange() returns the old flag: false on the first showing, which starts the read, and true
    // on later ones, so reopening or restoring the window does not read again.
    if (!std::exchange(loadStarted_, true))
        model_->loadCurrent();
}

void SaveSceneSheet::refresh()
{
    const bool ready = model_->current().has_value();
    loading_->setVisible(!ready);
    heading_->setVisible(ready);
    if (ready)
        heading_->setText(model_->currentHeading());
    const QList<SceneField> fields = model_->fields();
    // Before the read both lists are empty and nothing is built. After it, three to seven fields
    // meet zero boxes and the rows are made; from then on the sizes match. The loop only appends,
    // so it relies on the field list going from empty to its final size once.
    if (boxes_.size() != fields.size()) {
        for (const SceneField &field : fields) {
            // The row is named by its label; its value is what a screen reader adds after it.
            auto *box = new QCheckBox(mnemonicFree(field.label + QStringLiteral(": ") + field.value), this);
            box->setAccessibleName(field.label);
            box->setAccessibleDescription(field.value);
            // The key is copied for the lambda, because the local field list ends with this call.
            const QString key = field.key;
            connect(box, &QCheckBox::toggled, model_, [this, key](bool on) { model_->setIncluded(key, on); });
            fieldsLayout_->addWidget(box);
            boxes_ << box;
        }
    }
    for (qsizetype i = 0; i < boxes_.size(); ++i) {
        // Without the blocker, a tick set here would emit toggled, call setIncluded() and start a
        // nested refresh. Boxes and fields pair by index, so sceneFields() must keep its order.
        const QSignalBlocker quiet(boxes_[i]);
        boxes_[i]->setChecked(model_->isIncluded(fields[i].key));
    }
    error_->setText(model_->error().value_or(QString()));
    error_->setVisible(model_->error().has_value());
    save_->setEnabled(model_->canSave());
    // Rows and labels appear or vanish above; the width is fixed, so the height is what adapts.
    adjustSize();
}

} // namespace tw
