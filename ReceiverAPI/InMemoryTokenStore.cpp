/*
 * Holds one optional token behind a mutex, so load and save may be called from different threads.
 */
#include "ReceiverAPI/InMemoryTokenStore.h"

namespace tw {

InMemoryTokenStore::InMemoryTokenStore(std::optional<QString> token) : token_(std::move(token)) {}

std::optional<QString> InMemoryTokenStore::load()
{
    std::lock_guard lock(mutex_);
    return token_;
}

void InMemoryTokenStore::save(const QString &token)
{
    std::lock_guard lock(mutex_);
    token_ = token;
}

} // namespace tw
