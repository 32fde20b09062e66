#pragma once
// The start-up task of a window's content: when the content is shown it awaits
// ReceiverStore::start, one run at a time, and never in a test run.
#include <QObject>
#include <QString>

#include <QCoroTask>

namespace tw {

class ReceiverStore;

class StoreStartTask : public QObject {
    Q_OBJECT
public:
    // what: names the task in the log when it fails.
    StoreStartTask(ReceiverStore &store, QString what, QObject *parent = nullptr);

    // Starts a run unless one is under way or the launch marks a test run; true when it did.
    bool launch();
    bool isRunning() const { return running_; }
    // How many runs have started (for tests and diagnostics).
    int runs() const { return runs_; }

private:
    QCoro::Task<void> run();

    ReceiverStore &store_;
    QString what_;
    bool running_ = false;
    int runs_ = 0;
};

} // namespace tw
