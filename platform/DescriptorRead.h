#pragma once
// Reading an open file to its end without taking more than a bound: a file that grows while it
// is read (or a device without end behind a regular-looking path) is never read whole.
#include <QByteArray>

namespace tw {

struct DescriptorRead {
    enum class Stop { end, failed, tooLarge };
    Stop stop = Stop::end;
    QByteArray bytes; // all of them at the end, none otherwise
    int error = 0;    // errno when the read failed
};

DescriptorRead readDescriptorUpTo(int fd, qint64 largest);

} // namespace tw
