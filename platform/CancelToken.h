#pragma once
// Cooperative cancellation shared between a task and whoever may stop it: cancelling wakes
// the task's sleeps and aborts the network replies bound to it.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class QNetworkReply;

namespace tw {

class CancelNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void cancelled();
};

class CancelToken {
public:
    CancelToken();

    // Cancels the token; idempotent. Must be called on the thread that owns the token's
    // notifier (where it was created); sleeps and replies bound to it then end at once.
    void cancel() const;
    bool isCancelled() const;

    // Emits cancelled() once when the token is cancelled.
    CancelNotifier *notifier() const { return state_->notifier.get(); }

    // Aborts reply when this token is cancelled (or at once when it already is).
    void bind(QNetworkReply *reply) const;

    // A token that never cancels, for callers that have nothing to stop.
    static CancelToken none();

private:
    struct State {
        std::atomic<bool> cancelled{false};
        std::unique_ptr<CancelNotifier> notifier;
    };
    std::shared_ptr<State> state_;
};

} // namespace tw
