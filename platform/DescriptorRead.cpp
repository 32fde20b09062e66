/*
 * Reads a descriptor chunk by chunk until its end, an error or the bound, and drops the partial
 * bytes in the last two cases.
 */
#include "platform/DescriptorRead.h"

#include <cerrno>

#include <unistd.h>

namespace tw {

DescriptorRead readDescriptorUpTo(int fd, qint64 largest)
{
    DescriptorRead read;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return read;
        if (n < 0) {
            read.stop = DescriptorRead::Stop::failed;
            read.error = errno;
        } else if (read.bytes.size() + n > largest) {
            // Tested before appending: with 90 bytes held and a largest of 100, 10 more fit and 11
            // end here.
            read.stop = DescriptorRead::Stop::tooLarge;
        } else {
            read.bytes.append(chunk, qsizetype(n));
            continue;
        }
        read.bytes.clear();
        return read;
    }
}

} // namespace tw
