#pragma once
// The lines a Mac-audio component logs, collected from whichever thread it logs on.

#include "macaudio/LogAction.h"

#include <QStringList>

#include <mutex>
#include <utility>

namespace tw::test {

class LogLines {
public:
    LogAction action()
    {
        return [this](const QString &line) {
            std::lock_guard guard(lock_);
            lines_.append(line);
        };
    }
    QStringList all() const
    {
        std::lock_guard guard(lock_);
        return lines_;
    }
    // The lines so far, which are then forgotten.
    QStringList take()
    {
        std::lock_guard guard(lock_);
        return std::exchange(lines_, {});
    }

private:
    mutable std::mutex lock_;
    QStringList lines_;
};

} // namespace tw::test
