#pragma once
// keychainCall: a Secret Service operation off the caller's thread and with a bound. Every
// call runs on the keychain's own thread ("tw.keychain"), one after another in the order
// asked, so a store's writes never overtake each other; the caller (any thread with an event
// loop) waits at most the bound. Past it the operation is cancelled and the call fails with
// keychain::Failure(kTimedOutStatus, "The Secret Service did not answer in time.").

#include "platform/Keychain.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tw::keychain {

// Longer than the Secret Service's own D-Bus time-out, so that its own error comes first.
inline constexpr std::chrono::milliseconds kKeychainTimeout{30000};
inline constexpr int kTimedOutStatus = -2;

// Runs fn on the keychain thread; what fn throws is thrown here.
QCoro::Task<void> keychainRun(std::function<void()> fn, std::chrono::milliseconds bound = kKeychainTimeout);

// Runs fn on the keychain thread, with the bound, without waiting for it; what it throws is
// logged and dropped. The caller's thread needs an event loop (for the bound).
void keychainPost(std::function<void()> fn);

// Waits at most `bound` for the keychain thread's queued work (at quit, so that a write
// posted last is not lost).
void keychainFinish(std::chrono::milliseconds bound);

template <typename T>
QCoro::Task<T> keychainCall(std::function<T()> fn, std::chrono::milliseconds bound = kKeychainTimeout)
{
    auto result = std::make_shared<std::optional<T>>();
    // Named before the co_await: GCC 12 mishandles a lambda temporary inside one.
    std::function<void()> run = [result, fn = std::move(fn)] { result->emplace(fn()); };
    co_await keychainRun(std::move(run), bound);
    T value = std::move(**result);
    co_return value;
}

} // namespace tw::keychain
