#pragma once
// Keeps the incoming signal's information fresh while a signal display is on screen: one
// cancellable loop that fetches it, then sleeps 2 s, for as long as the store says fetching
// applies. The loop is restarted whenever the store's signal-task identity changes (another
// zone, the condition turning true or false) and ends when the task is stopped.
#include "platform/CancelToken.h"
#include "platform/Sleep.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace tw {

class ReceiverStore;

class SignalTask : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kInterval{2000};

    SignalTask(ReceiverStore &store, SleepFunction sleep = systemSleep(), QObject *parent = nullptr);
    ~SignalTask() override;

    void start();
    void stop();
    bool isRunning() const { return running_; }
    // How many loops have been started (each identity change starts one).
    int runs() const { return runs_; }

private:
    void restartIfNeeded();
    static QCoro::Task<void> loop(QPointer<ReceiverStore> store, SleepFunction sleep, CancelToken token);

    QPointer<ReceiverStore> store_;
    SleepFunction sleep_;
    CancelToken token_;
    QString identity_;
    bool running_ = false;
    int runs_ = 0;
};

} // namespace tw
