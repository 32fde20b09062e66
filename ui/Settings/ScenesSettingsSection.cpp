#include "ui/Settings/ScenesSettingsSection.h"

#include "automation/APIController.h"
#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "ui/Settings/SaveSceneSheet.h"
#include "ui/Settings/SceneText.h"
#include "ui/Controls/ElidedLabel.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PlainToolTip.h"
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
    Outcome<QList<ReceiverScene>> scenes = co_await outcomeOf(api->server().listScenes());
    if (!api)
        co_return;
    if (scenes.value)
        api->setScenes(*scenes.value);
    else
        api->setSceneMessage(APIController::message(scenes.failure));
}

QCoro::Task<void> runScene(QPointer<APIController> api, QString name)
{
    co_await api->runScene(std::move(name));
}
} // namespace

ScenesSettingsSection::ScenesSettingsSection(APIController &api, QWidget *parent)
    : QGroupBox(QStringLiteral("Scenes"), parent),
      api_(api),
      empty_(new QLabel(QStringLiteral("No scenes yet."), this)),
      rowsLayout_(new QVBoxLayout),
      save_(new QPushButton(QStringLiteral("Save Current as Scene\u2026"), this)),
      message_(footnoteLabel(this, QStringLiteral("sceneMessage")))
{
    empty_->setTextFormat(Qt::PlainText);
    setTextColour(*empty_, secondaryTextColour(*empty_));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(empty_);
    layout->addLayout(rowsLayout_);
    layout->addWidget(save_, 0, Qt::AlignLeft);
    layout->addWidget(message_);
    connect(save_, &QPushButton::clicked, this, &ScenesSettingsSection::openSheet);
    connect(&api_, &APIController::scenesChanged, this, &ScenesSettingsSection::rebuildRows);
    connect(&api_, &APIController::sceneMessageChanged, this, &ScenesSettingsSection::refreshMessage);
    rebuildRows();
    refreshMessage();
}

void ScenesSettingsSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    if (!event->spontaneous())
        spawnDetached(loadScenes(QPointer<APIController>(&api_)), QStringLiteral("scene list"));
}

void ScenesSettingsSection::rebuildRows()
{
    // A row's button may have sent the click that led here: rows go once it is over.
    for (QWidget *row : std::as_const(rows_)) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    const QList<ReceiverScene> &scenes = api_.scenes();
    empty_->setVisible(scenes.isEmpty());
    for (const ReceiverScene &scene : scenes) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("scene"));
        auto *name = new ElidedLabel(row);
        name->setText(scene.name);
        auto *summary = footnoteLabel(row, QStringLiteral("summary"));
        summary->setText(sceneSummary(scene));
        auto *run = new QPushButton(QStringLiteral("Run"), row);
        run->setAccessibleName(QStringLiteral("Run ") + scene.name);
        auto *trash = new QPushButton(row);
        trash->setIcon(IconRegistry::icon(QStringLiteral("trash"), QColor(0xc5, 0x22, 0x1f)));
        trash->setAccessibleName(QStringLiteral("Delete ") + scene.name);
        setPlainToolTip(*trash, QStringLiteral("Delete ") + scene.name);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(name);
        texts->addWidget(summary);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addLayout(texts, 1);
        line->addWidget(run, 0, Qt::AlignVCenter);
        line->addWidget(trash, 0, Qt::AlignVCenter);
        const QString sceneName = scene.name;
        connect(run, &QPushButton::clicked, this, [this, sceneName] {
            spawnDetached(runScene(QPointer<APIController>(&api_), sceneName), QStringLiteral("scene run"));
        });
        connect(trash, &QPushButton::clicked, this, [this, sceneName] {
            spawnDetached(api_.deleteScene(sceneName), QStringLiteral("scene delete"));
        });
        rowsLayout_->addWidget(row);
        rows_ << row;
    }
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
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->show();
}

} // namespace tw
