/*
 * Loops over write until the bytes are gone, sleeping in poll while the descriptor is full.
 */
#include "platform/posixio.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

bool writeAll(int fd, const void* bytes, size_t length) {
    const char* p = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EAGAIN) {  // a descriptor someone left non-blocking
            pollfd out{fd, POLLOUT, 0};
            // A poll cut short by a signal leaves EINTR in errno, which the next test retries.
            if (poll(&out, 1, -1) >= 0) continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}
