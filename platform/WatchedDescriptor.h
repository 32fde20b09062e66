#pragma once
// WatchedDescriptor: an open descriptor we own, with a readiness notification its owner can
// stop and resume. Closing it (or destroying it) stops the notification before the descriptor
// is closed, so no notification ever names a number the system may hand out again.

#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;

namespace tw {

class WatchedDescriptor {
public:
    WatchedDescriptor();
    ~WatchedDescriptor();
    WatchedDescriptor(const WatchedDescriptor &) = delete;
    WatchedDescriptor &operator=(const WatchedDescriptor &) = delete;

    // Takes ownership of fd (closing any descriptor held before). From now on onReadable runs
    // on context's thread whenever fd can be read, until close or setNotifying(false).
    void watch(int fd, QObject *context, std::function<void()> onReadable);
    void close();
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    void setNotifying(bool enabled);
    bool isNotifying() const;

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tw
