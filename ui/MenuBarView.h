#pragma once
// The tray panel's content: the receiver's state, the local API's state and the ways into the
// main window and settings. When shown while the store is idle it starts the store (never in
// a test run). The menu-bar panel's controls replace the plain lines as they are built.
#include "ui/BrushedMetalBackground.h"

#include <QCoroTask>

class QLabel;

namespace tw {

class APIController;
class ReceiverStore;
class StoreSummaryModel;
class StoreSummaryView;

class MenuBarView : public BrushedMetalBackground {
    Q_OBJECT
public:
    MenuBarView(ReceiverStore &store, APIController &api, QWidget *parent = nullptr);

    StoreSummaryView &summaryView() const { return *summary_; }
    QString apiText() const;
    int startRuns() const { return startRuns_; }

Q_SIGNALS:
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> runStartupTask();

    ReceiverStore &store_;
    APIController &api_;
    StoreSummaryModel *model_;
    StoreSummaryView *summary_;
    QLabel *apiLabel_;
    bool starting_ = false;
    int startRuns_ = 0;
};

} // namespace tw
