/*
 * Keeps a descriptor and its notifier as a pair that close() releases together, whether called
 * directly, by watch() or by the destructor.
 */
#include "platform/WatchedDescriptor.h"

#include <QSocketNotifier>

#include <unistd.h>

namespace tw {

WatchedDescriptor::WatchedDescriptor() = default;

WatchedDescriptor::~WatchedDescriptor()
{
    close();
}

void WatchedDescriptor::watch(int fd, QObject *context, std::function<void()> onReadable)
{
    close();
    fd_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    // With context as receiver, its destruction also ends the callback.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context,
                     [onReadable = std::move(onReadable)] { onReadable(); });
}

void WatchedDescriptor::close()
{
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a repeated close() harmless.
    fd_ = -1;
}

void WatchedDescriptor::setNotifying(bool enabled)
{
    if (notifier_)
        notifier_->setEnabled(enabled);
}

bool WatchedDescriptor::isNotifying() const
{
    return notifier_ && notifier_->isEnabled();
}

} // namespace tw
