/*
 * Keeps a column of row widgets in step with the store's device list. The store's signals lead to
 * refresh(), which asks devicePickerState() for a new state and adjusts the widgets to it, so no
 * copy of the list is kept apart from what the rows hold. Loads and choices go the other way as
 * detached coroutines on the store; the picker does not wait for their results and changes only
 * when a signal arrives.
 */
#include "ui/SpotifyBrowser/SpotifyDevicePicker.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PanelColors.h"
#include "ui/SpotifyBrowser/BrowserHeading.h"
#include "ui/SpotifyBrowser/SpotifyBusyIndicator.h"
#include "ui/SpotifyBrowser/SpotifyDevicePickerModel.h"
#include "ui/SpotifyBrowser/SpotifyDeviceRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

namespace {
// Takes the store and not the picker, so a load that outlasts the picker touches no widget here.
// The store itself has to outlive the load.
QCoro::Task<void> reloadDevices(SpotifyStore &store)
{
    co_await store.loadDevices();
}
} // namespace

SpotifyDevicePicker::SpotifyDevicePicker(SpotifyStore &store, std::function<void()> done, QWidget *parent)
    : QWidget(parent), store_(store), done_(std::move(done))
{
    QLabel *heading = trackedHeading(tr("Play on"), this);

    progress_ = new SpotifyBusyIndicator(tr("Loading devices"), panelAmber(), this);

    auto *refreshButton = new QToolButton(this);
    refreshButton->setAutoRaise(true);
    refreshButton->setIcon(IconRegistry::icon(QStringLiteral("arrow.clockwise"), panelAmber()));
    refreshButton->setToolTip(tr("Refresh"));
    refreshButton->setAccessibleName(tr("Refresh devices"));
    showFocusRingAround(*refreshButton, 4);
    // Never disabled: a press during a load starts another one.
    connect(refreshButton, &QToolButton::clicked, this,
            [this] { spawnDetached(reloadDevices(store_), QStringLiteral("device list")); });

    auto *header = new QHBoxLayout;
    header->addWidget(heading);
    header->addStretch(1);
    header->addWidget(progress_);
    header->addWidget(refreshButton);

    emptyNotice_ = new QLabel(devicePickerEmptyNotice(), this);
    emptyNotice_->setTextFormat(Qt::PlainText);
    emptyNotice_->setWordWrap(true);
    QFont noticeFont = emptyNotice_->font();
    noticeFont.setPixelSize(13);
    emptyNotice_->setFont(noticeFont);
    QPalette noticePalette = emptyNotice_->palette();
    noticePalette.setColor(QPalette::WindowText, panelLabelSecondary());
    emptyNotice_->setPalette(noticePalette);

    rowColumn_ = new QVBoxLayout;
    rowColumn_->setSpacing(6);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    column->addLayout(header);
    column->addSpacing(4);
    column->addWidget(emptyNotice_);
    column->addLayout(rowColumn_);
    column->addStretch(1);

    // The braced list compiles only while these signals share one signature, as the loop variable
    // has a single type.
    for (auto signal : {&SpotifyStore::devicesChanged, &SpotifyStore::loadingDevicesChanged,
                        &SpotifyStore::chosenDeviceIDChanged})
        connect(&store_, signal, this, &SpotifyDevicePicker::refresh);
    connect(&store_.receiver(), &ReceiverStore::networkNameChanged, this, &SpotifyDevicePicker::refresh);
    // The signals report later changes only, so the first content has to be fetched here.
    refresh();
}

void SpotifyDevicePicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    spawnDetached(reloadDevices(store_), QStringLiteral("device list"));
}

void SpotifyDevicePicker::refresh()
{
    const DevicePickerState state = devicePickerState(store_);
    progress_->setVisible(state.loading);
    emptyNotice_->setVisible(state.showsEmptyNotice);
    // Widgets are reused by position, not by device: going from three devices to one drops the
    // last two rows and gives the first its new content below. hide() takes a row off the screen
    // at once, while deleteLater() waits for the event loop, so a row is not destroyed inside its
    // own click handler should the store signal from there.
    while (rows_.size() > state.rows.size()) {
        SpotifyDeviceRow *gone = rows_.takeLast();
        gone->hide();
        gone->deleteLater();
    }
    while (rows_.size() < state.rows.size()) {
        auto *row = new SpotifyDeviceRow(this);
        rowColumn_->addWidget(row);
        // The device is read at the click and not captured here, because refresh() may since have
        // given this widget another one.
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            spawnDetached(store_.chooseDevice(row->row().device), QStringLiteral("device choice"));
            if (done_)
                done_();
        });
        rows_.append(row);
    }
    // Both lists have the same length by now, so the index is valid in each.
    for (qsizetype i = 0; i < rows_.size(); ++i)
        rows_[i]->setRow(state.rows[i]);
}

} // namespace tw
