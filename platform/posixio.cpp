#include "platform/posixio.h"

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>

bool writeAll(int fd, const void* bytes, size_t length) {
    const char* p = static_cast<const char*>(bytes);
    while (length > 0) {
#ifdef _WIN32
        const int n =
            _write(fd, p, static_cast<unsigned>(length < 0x40000000 ? length : 0x40000000));
#else
        const ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EAGAIN) {  // a descriptor someone left non-blocking
            pollfd out{fd, POLLOUT, 0};
            if (poll(&out, 1, -1) >= 0) continue;
        }
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}
