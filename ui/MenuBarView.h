#pragma once
// The tray panel's content: the receiver's state, the local API's state and the ways into the
// main window and settings. When shown while the store is idle it starts the store (never in
// a test run). The menu-bar panel's controls replace the plain lines as they are built.
#include "ui/BrushedMetalBackground.h"

class QLabel;

namespace tw {

class APIController;
class ReceiverStore;
class StoreStartTask;
class StoreSummaryModel;
class StoreSummaryView;

class MenuBarView : public BrushedMetalBackground {
    Q_OBJECT
public:
    MenuBarView(ReceiverStore &store, APIController &api, QWidget *parent = nullptr);

    StoreSummaryView &summaryView() const { return *summary_; }
    QString apiText() const;
    int startRuns() const;

Q_SIGNALS:
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ReceiverStore &store_;
    APIController &api_;
    StoreSummaryModel *model_;
    StoreSummaryView *summary_;
    QLabel *apiLabel_;
    StoreStartTask *startTask_;
};

} // namespace tw
