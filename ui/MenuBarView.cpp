/*
 * Lays out the panel's content as a receiver summary, a divider, a line about the API and a row of
 * three buttons. The summary follows the summary model's signal and the API line the controller's,
 * each being read afresh when its signal arrives. The buttons only emit this view's signals and
 * leave the action to the owner. Showing the view can also launch the store's start-up task.
 */
#include "ui/MenuBarView.h"

#include "automation/APIController.h"
#include "store/ReceiverStore.h"
#include "ui/HardwareButton.h"
#include "ui/PanelColors.h"
#include "ui/PanelDivider.h"
#include "ui/StoreStartTask.h"
#include "ui/StoreSummaryModel.h"
#include "ui/StoreSummaryView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tw {

MenuBarView::MenuBarView(ReceiverStore &store, APIController &api, QWidget *parent)
    : BrushedMetalBackground(parent),
      store_(store),
      api_(api),
      model_(new StoreSummaryModel(store, this)),
      summary_(new StoreSummaryView(StoreSummaryView::Size::compact, this)),
      startTask_(new StoreStartTask(store, QStringLiteral("menu-bar panel start-up"), this))
{
    // With the fixed width of 340 and side margins of 16, the content gets 308.
    setFixedWidth(340);
    apiLabel_ = new QLabel(this);
    apiLabel_->setObjectName(QStringLiteral("api"));
    // Plain text keeps Qt from guessing that a status containing markup characters is rich text.
    apiLabel_->setTextFormat(Qt::PlainText);
    // The label's own palette is copied and one colour replaced, so its other colours stay as they
    // were.
    QPalette palette = apiLabel_->palette();
    palette.setColor(QPalette::WindowText, panelLabelTertiary());
    apiLabel_->setPalette(palette);

    auto *open = new HardwareButton(QStringLiteral("Open Tonewick"), this);
    auto *settings = new HardwareButton(QStringLiteral("Settings…"), this);
    auto *quit = new HardwareButton(QStringLiteral("Quit"), this);
    auto *buttons = new QHBoxLayout;
    for (HardwareButton *button : {open, settings, quit}) {
        button->setFixedHeight(36);
        buttons->addWidget(button);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(summary_);
    layout->addWidget(new PanelDivider(this));
    layout->addWidget(apiLabel_);
    layout->addLayout(buttons);

    // Both texts are filled in once here, because the signals connected below report only later
    // changes.
    summary_->setSummary(model_->summary());
    apiLabel_->setText(apiText());
    connect(model_, &StoreSummaryModel::summaryChanged, this,
            [this] { summary_->setSummary(model_->summary()); });
    connect(&api_, &APIController::stateChanged, this, [this] { apiLabel_->setText(apiText()); });
    connect(open, &QAbstractButton::clicked, this, &MenuBarView::openMainWindowRequested);
    connect(settings, &QAbstractButton::clicked, this, &MenuBarView::settingsRequested);
    connect(quit, &QAbstractButton::clicked, this, &MenuBarView::quitRequested);
}

QString MenuBarView::apiText() const
{
    return api_.statusText();
}

void MenuBarView::showEvent(QShowEvent *event)
{
    // The base class gets every show event, while the start below is limited to shows made by the
    // program: a spontaneous one comes from the window system.
    BrushedMetalBackground::showEvent(event);
    // The panel starts only an idle store; the main window may have started it already.
    if (!event->spontaneous() && store_.connection().kind == ConnectionState::Kind::idle)
        startTask_->launch();
}

int MenuBarView::startRuns() const
{
    return startTask_->runs();
}

} // namespace tw
