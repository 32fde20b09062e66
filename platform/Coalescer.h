#pragma once
// Coalescer: keeps a repeatable job to one run at a time. A request while a run is under way
// is remembered once, however often it comes, and the job runs once more after that run; so a
// burst of requests costs at most two runs, and the last request is always served by a run
// that started after it.

namespace tw {

class Coalescer {
public:
    // True when the caller is to start a run now; otherwise the request is remembered.
    bool request()
    {
        if (running_) {
            again_ = true;
            return false;
        }
        running_ = true;
        return true;
    }

    // True when the caller is to start a run now; while one runs, nothing is remembered.
    bool tryStart()
    {
        if (running_)
            return false;
        running_ = true;
        return true;
    }

    // Called when a run ends: true when a remembered request is to run now.
    bool finish()
    {
        if (again_) {
            again_ = false;
            return true;
        }
        running_ = false;
        return false;
    }

    bool isRunning() const { return running_; }

private:
    bool running_ = false;
    bool again_ = false;
};

} // namespace tw
