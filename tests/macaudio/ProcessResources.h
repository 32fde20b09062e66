#pragma once
// Counts of this process's open descriptors and threads, to show that something released
// everything it made.

#include <QDir>

#include <chrono>
#include <thread>

namespace tw::test {

inline int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }
inline int runningThreads() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

struct ResourceCounts {
    int descriptors = openDescriptors();
    int threads = runningThreads();
    // Whether the counts are back to these (a thread that has just returned may take a moment
    // to leave the list).
    bool restored() const
    {
        for (int i = 0; i < 100; ++i) {
            if (openDescriptors() == descriptors && runningThreads() == threads)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

} // namespace tw::test
