/*
 * Copies of a token share one state, so a cancel through one copy sets the flag and signals the
 * replies bound through the others.
 */
#include "platform/CancelToken.h"

#include <QNetworkReply>

namespace tw {

CancelToken::CancelToken() : state_(std::make_shared<State>())
{
    state_->notifier = std::make_unique<CancelNotifier>();
}

void CancelToken::cancel() const
{
    // The exchange lets just the first call past, so the signal is emitted once even when calls
    // race.
    if (state_->cancelled.exchange(true))
        return;
    Q_EMIT state_->notifier->cancelled();
}

bool CancelToken::isCancelled() const
{
    return state_->cancelled.load();
}

void CancelToken::bind(QNetworkReply *reply) const
{
    if (!reply)
        return;
    if (isCancelled()) {
        reply->abort();
        return;
    }
    QObject::connect(state_->notifier.get(), &CancelNotifier::cancelled, reply,
                     [reply] { reply->abort(); });
}

CancelToken CancelToken::none()
{
    return CancelToken();
}

} // namespace tw
