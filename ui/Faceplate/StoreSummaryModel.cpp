/*
 * Keeps a cached summary of the store and signals only when its content differs. A store change
 * queues one refresh(), which re-reads, compares and replaces the cache before emitting, so a slot
 * on the signal already reads the new summary.
 */
#include "ui/Faceplate/StoreSummaryModel.h"

#include "store/ReceiverStore.h"
#include "ui/UiLogging.h"

#include <QTimer>

namespace tw {

StoreSummaryModel::StoreSummaryModel(ReceiverStore &store, QObject *parent)
    : StoreSummaryModel(store, false, parent)
{
}

StoreSummaryModel::StoreSummaryModel(ReceiverStore &store, bool logStatus, QObject *parent)
    : QObject(parent), store_(&store), logStatus_(logStatus)
{
    // The summary reads several fields; the store announces a change of any of them.
    connect(&store, &ReceiverStore::changed, this, &StoreSummaryModel::scheduleRefresh);
    // Read directly, without a signal, so summary() is filled once construction ends.
    summary_ = read(store);
    if (logStatus_)
        qCInfo(lcUi, "Status: %s", qUtf8Printable(summary_.statusLine));
}

StoreSummary StoreSummaryModel::read(const ReceiverStore &store)
{
    StoreSummary s;
    s.zoneTitle = store.zoneTitle();
    s.statusLine = store.statusLine();
    s.volumeText = volumeText(store.volumeDB());
    s.inputText = inputText(store.currentStatus(), store.names());
    s.lastError = store.lastError();
    return s;
}

void StoreSummaryModel::scheduleRefresh()
{
    // Several changes before the timer fires share the one queued read.
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, &StoreSummaryModel::refresh);
}

void StoreSummaryModel::refresh()
{
    // Cleared ahead of the early returns, or later changes would no longer schedule a read.
    refreshPending_ = false;
    if (!store_)
        return;
    StoreSummary next = read(*store_);
    if (next == summary_)
        return;
    if (logStatus_ && next.statusLine != summary_.statusLine)
        qCInfo(lcUi, "Status: %s", qUtf8Printable(next.statusLine));
    summary_ = std::move(next);
    Q_EMIT summaryChanged();
}

} // namespace tw
