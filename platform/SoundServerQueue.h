#pragma once
// SoundServerQueue: the one thread on which Tonewick's requests to the sound server run, one
// job after the other in the order they were queued. A request may wait seconds for a server
// that does not answer; here it never holds up the window.

#include <QFuture>
#include <QPromise>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

namespace tw {

class SoundServerQueue {
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void()>;

    // The process's queue; its thread starts with the first job.
    static SoundServerQueue &instance();

    // Runs job after everything queued before it.
    void post(Job job) { postAt(Clock::now(), std::move(job)); }
    // Runs job no earlier than when, after every job due before it.
    void postAt(Clock::time_point when, Job job);

    // Runs job on the queue; the future carries its result.
    template <typename Result>
    QFuture<Result> run(std::function<Result()> job)
    {
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)] {
            if constexpr (std::is_void_v<Result>)
                job();
            else
                promise->addResult(job());
            promise->finish();
        });
        return future;
    }

    // Runs the jobs that are due now and then job, waiting at most bound for them; true when
    // job has finished. Jobs due later are dropped. For the process's end.
    bool finish(Job job, std::chrono::milliseconds bound);

private:
    SoundServerQueue() = default;
    void loop();

    std::mutex lock_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, Job> jobs_; // equal times keep their order
    bool started_ = false;
};

} // namespace tw
