#pragma once
// Follows the receiver store and keeps its StoreSummary current: any change the store
// announces schedules one re-read on the next turn of the event loop.
#include "ui/Faceplate/StoreSummary.h"

#include <QObject>
#include <QPointer>

namespace tw {

class ReceiverStore;

class StoreSummaryModel : public QObject {
    Q_OBJECT
public:
    explicit StoreSummaryModel(ReceiverStore &store, QObject *parent = nullptr);
    // logStatus: log every new status line (category "com.plomet.Tonewick.ui", info level).
    StoreSummaryModel(ReceiverStore &store, bool logStatus, QObject *parent = nullptr);

    const StoreSummary &summary() const { return summary_; }
    // Reads the store now (also done on every announced change).
    void refresh();

    static StoreSummary read(const ReceiverStore &store);

Q_SIGNALS:
    void summaryChanged();

private Q_SLOTS:
    void scheduleRefresh();

private:
    QPointer<ReceiverStore> store_;
    StoreSummary summary_;
    bool logStatus_ = false;
    bool refreshPending_ = false;
};

} // namespace tw
