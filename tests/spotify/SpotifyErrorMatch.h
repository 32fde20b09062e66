#pragma once
// Awaiting a Spotify operation that must fail, and comparing its SpotifyError.
#include "spotify/SpotifyError.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

#include <memory>

namespace tw::test {

// The SpotifyError the task fails with; absent (and a test failure) when it succeeds or
// fails otherwise.
template <typename T>
std::optional<SpotifyError> spotifyFailure(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const SpotifyError &error) {
        return error;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "failed with another error: " << error.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "succeeded where a SpotifyError was expected";
    return std::nullopt;
}

inline std::string describe(const std::optional<SpotifyError> &error)
{
    return error ? error->errorDescription().toStdString() : std::string("(none)");
}

// A Spotify operation left running while the test does other things.
class RunningOperation {
public:
    struct State {
        bool done = false;
        bool succeeded = false;
        std::optional<SpotifyError> error;
        QString other;
    };

    explicit RunningOperation(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool isDone() const { return state_->done; }
    // Waits for the end; true when it failed with exactly `expected`.
    bool settledWith(const SpotifyError &expected) const
    {
        return waitUntil([this] { return state_->done; }) && state_->error && *state_->error == expected;
    }
    bool succeeded() const { return waitUntil([this] { return state_->done; }) && state_->succeeded; }
    std::string description() const
    {
        if (!state_->done)
            return "still running";
        if (state_->succeeded)
            return "succeeded";
        return state_->error ? describe(state_->error) : state_->other.toStdString();
    }

private:
    std::shared_ptr<State> state_;
};

namespace detail {
template <typename T>
QCoro::Task<void> follow(QCoro::Task<T> task, std::shared_ptr<RunningOperation::State> state)
{
    try {
        co_await std::move(task);
        state->succeeded = true;
    } catch (const SpotifyError &error) {
        state->error = error;
    } catch (const std::exception &error) {
        state->other = QString::fromUtf8(error.what());
    }
    state->done = true;
}
} // namespace detail

template <typename T>
RunningOperation runInBackground(QCoro::Task<T> task)
{
    auto state = std::make_shared<RunningOperation::State>();
    auto running = detail::follow(std::move(task), state);
    (void)running; // runs on by itself; the state tells its end
    return RunningOperation(state);
}

} // namespace tw::test

#define EXPECT_SPOTIFY_ERROR(task, expected)                                                             \
    do {                                                                                                 \
        const std::optional<tw::SpotifyError> failure_ = tw::test::spotifyFailure(task);                 \
        EXPECT_TRUE(failure_ && *failure_ == (expected))                                                 \
            << "got " << tw::test::describe(failure_) << ", expected " << (expected).errorDescription().toStdString(); \
    } while (false)
