/*
 * Shows the stored scenes as rows and turns clicks on their buttons into controller calls. Showing
 * the section starts a fetch from the server; the result goes into the APIController, whose
 * scenesChanged signal leads through a ShownRefresh to the model, and the model's row signals add,
 * remove or refill widgets. rows_ has to keep the model's order, since the handlers use one index
 * for both. Run and delete start detached work and touch no row themselves.
 */
#include "ui/Settings/ScenesSettingsSection.h"

#include "automation/APIController.h"
#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "ui/SceneListModel.h"
#include "ui/Settings/SaveSceneSheet.h"
#include "ui/Settings/SceneText.h"
#include "ui/Controls/ElidedLabel.h"
#include "ui/Controls/HeldLayout.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PlainToolTip.h"
#include "ui/Controls/ShownRefresh.h"
#include "ui/Settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tw {
namespace {
// The list as the server's scene store holds it; a failure becomes the scene message.
QCoro::Task<void> loadScenes(QPointer<APIController> api)
{
    // The controller may be destroyed during this wait, so the guarded pointer is tested before
    // the result is stored.
    Outcome<QList<ReceiverScene>> scenes = co_await outcomeOf(api->server().listScenes());
    if (!api)
        co_return;
    // A failed fetch skips setScenes rather than passing an empty list, so it does not clear the
    // rows on screen.
    if (scenes.value)
        api->setScenes(*scenes.value);
    else
        api->setSceneMessage(APIController::message(scenes.failure));
}

// The name is taken by value: the coroutine keeps its own copy, which outlives the click handler
// that started it.
QCoro::Task<void> runScene(QPointer<APIController> api, QString name)
{
    co_await api->runScene(std::move(name));
}
} // namespace

// Members are built in the order the header declares them, and rowsLayout_ is created on rowsBox_,
// so rowsBox_ must stay declared before it.
ScenesSettingsSection::ScenesSettingsSection(APIController &api, QWidget *parent)
    : QGroupBox(QStringLiteral("Scenes"), parent),
      api_(api),
      model_(new SceneListModel(this)),
      empty_(new QLabel(QStringLiteral("No scenes yet."), this)),
      rowsBox_(new QWidget(this)),
      rowsLayout_(new QVBoxLayout(rowsBox_)),
      save_(new QPushButton(QStringLiteral("Save Current as Scene\u2026"), this)),
      message_(footnoteLabel(this, QStringLiteral("sceneMessage")))
{
    empty_->setTextFormat(Qt::PlainText);
    // The colour depends on what lies behind the label, so the label must already have this
    // section as its parent.
    setTextColour(*empty_, secondaryTextColour(*empty_));
    // The rows have a box of their own: the section's other lines change without laying out
    // every row again.
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(empty_);
    layout->addWidget(rowsBox_);
    layout->addWidget(save_, 0, Qt::AlignLeft);
    layout->addWidget(message_);
    connect(save_, &QPushButton::clicked, this, &ScenesSettingsSection::openSheet);
    // The model's signals are connected before it is first filled below, so the first rows are
    // also made by insertRows.
    connect(model_, &SceneListModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { insertRows(first, last); });
    connect(model_, &SceneListModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { removeRows(first, last); });
    connect(model_, &SceneListModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last) { refillRows(first.row(), last.row()); });
    // The list is read when the refresh runs, not when it is requested, so several changes in a
    // row end in one update with the latest scenes.
    auto *shown = new ShownRefresh(this, [this] { model_->setScenes(api_.scenes()); });
    connect(&api_, &APIController::scenesChanged, shown, &ShownRefresh::request);
    connect(&api_, &APIController::sceneMessageChanged, this, &ScenesSettingsSection::refreshMessage);
    model_->setScenes(api_.scenes());
    // An empty first list inserts no row, so insertRows does not run to set this label.
    empty_->setVisible(rows_.isEmpty());
    refreshMessage();
}

void ScenesSettingsSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show made by the application fetches the list.
    if (!event->spontaneous())
        spawnDetached(loadScenes(QPointer<APIController>(&api_)), QStringLiteral("scene list"));
}

// Builds one row under rowsBox_ and connects its buttons; the caller still has to place it in the
// layout and in rows_.
QWidget *ScenesSettingsSection::makeRow(const ReceiverScene &scene)
{
    auto *row = new QWidget(rowsBox_);
    row->setObjectName(QStringLiteral("scene"));
    auto *name = new ElidedLabel(row);
    // For the first row summaryColour_ is empty, so footnoteLine works the colour out by drawing a
    // section frame off screen. The result is read back from the palette and handed to later rows,
    // which skip that drawing. refillRows finds this label by its object name.
    auto *summary = footnoteLine(row, QStringLiteral("summary"), summaryColour_);
    summaryColour_ = summary->palette().color(QPalette::WindowText);
    auto *run = new QPushButton(QStringLiteral("Run"), row);
    auto *trash = new QPushButton(row);
    trash->setIcon(IconRegistry::icon(QStringLiteral("trash"), QColor(0xc5, 0x22, 0x1f)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(summary);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addLayout(texts, 1);
    line->addWidget(run, 0, Qt::AlignVCenter);
    line->addWidget(trash, 0, Qt::AlignVCenter);
    // A row stands for one name for as long as it lives (the model's key); a scene stored
    // anew under that name refills its texts.
    const QString sceneName = scene.name;
    name->setText(sceneName);
    run->setAccessibleName(QStringLiteral("Run ") + sceneName);
    trash->setAccessibleName(QStringLiteral("Delete ") + sceneName);
    setPlainToolTip(*trash, QStringLiteral("Delete ") + sceneName);
    summary->setText(sceneSummary(scene));
    // The handlers copy the name, because the scene reference is only good for the duration of
    // this call.
    connect(run, &QPushButton::clicked, this, [this, sceneName] {
        spawnDetached(runScene(QPointer<APIController>(&api_), sceneName), QStringLiteral("scene run"));
    });
    connect(trash, &QPushButton::clicked, this, [this, sceneName] {
        spawnDetached(api_.deleteScene(sceneName), QStringLiteral("scene delete"));
    });
    return row;
}

void ScenesSettingsSection::insertRows(int first, int last)
{
    const HeldLayout held(*rowsBox_);
    // Going upwards puts each row at its final index: inserting 1 to 2 into a, d places b at 1,
    // then c at 2, giving a, b, c, d.
    for (int i = first; i <= last; ++i) {
        QWidget *row = makeRow(model_->scene(i));
        rowsLayout_->insertWidget(i, row);
        rows_.insert(i, row);
        row->show();
    }
    empty_->setVisible(rows_.isEmpty());
}

// Takes rows from last to first so that the indexes still to come stay valid: for 1 to 2 of a, b,
// c, d it takes c, then b. Going upwards would take b, then d.
void ScenesSettingsSection::removeRows(int first, int last)
{
    // A row's button may have sent the click that led here: rows go once it is over.
    for (int i = last; i >= first; --i) {
        QWidget *row = rows_.takeAt(i);
        row->hide();
        row->deleteLater();
    }
    empty_->setVisible(rows_.isEmpty());
}

// Rewrites only the summaries of an inclusive range. The label lookup is used unchecked, so the
// object name must match the one set in makeRow.
void ScenesSettingsSection::refillRows(int first, int last)
{
    for (int i = first; i <= last; ++i)
        rows_.at(i)->findChild<QLabel *>(QStringLiteral("summary"))->setText(sceneSummary(model_->scene(i)));
}

void ScenesSettingsSection::refreshMessage()
{
    message_->setText(api_.sceneMessage().value_or(QString()));
    message_->setVisible(api_.sceneMessage().has_value());
}

SaveSceneSheet *ScenesSettingsSection::sheet() const
{
    return sheet_;
}

void ScenesSettingsSection::openSheet()
{
    if (sheet_)
        return;
    sheet_ = new SaveSceneSheet(api_, window());
    // Closing has to destroy the sheet, not just hide it: only then does the guarded pointer
    // become null and let the next click open a new one.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->show();
}

} // namespace tw
