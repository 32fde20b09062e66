#include "platform/SoundServerQueue.h"

#include "platform/ThreadName.h"

#include <future>
#include <thread>

namespace tw {

SoundServerQueue &SoundServerQueue::instance()
{
    // Never destroyed: a job may still be waiting on a silent server when the process ends,
    // and the thread ends with the process.
    static SoundServerQueue *queue = new SoundServerQueue();
    return *queue;
}

void SoundServerQueue::postAt(Clock::time_point when, Job job)
{
    std::lock_guard guard(lock_);
    jobs_.emplace(when, std::move(job));
    if (!started_) {
        started_ = true;
        std::thread([this] { loop(); }).detach();
    }
    wake_.notify_one();
}

void SoundServerQueue::loop()
{
    setCurrentThreadName("tw.capture.req");
    std::unique_lock guard(lock_);
    for (;;) {
        if (jobs_.empty()) {
            wake_.wait(guard);
            continue;
        }
        const auto next = jobs_.begin();
        if (next->first > Clock::now()) {
            wake_.wait_until(guard, next->first);
            continue;
        }
        Job job = std::move(next->second);
        jobs_.erase(next);
        guard.unlock();
        job(); // jobs catch what they throw
        guard.lock();
    }
}

bool SoundServerQueue::finish(Job job, std::chrono::milliseconds bound)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::lock_guard guard(lock_);
        jobs_.erase(jobs_.upper_bound(Clock::now()), jobs_.end());
    }
    post([done, job = std::move(job)] {
        job();
        done->set_value();
    });
    return finished.wait_for(bound) == std::future_status::ready;
}

} // namespace tw
