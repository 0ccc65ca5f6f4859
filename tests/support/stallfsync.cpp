// Preloaded into a program under test (LD_PRELOAD): its Nth fsync (STALL_FSYNC=N) never
// returns, and says so first by creating the file STALL_MARK, so that a test catches the
// program in the middle of a write, its data written and not yet safe.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<int> calls{0};
}

extern "C" int fsync(int fd) {
    const char* stallAt = std::getenv("STALL_FSYNC");
    const char* mark = std::getenv("STALL_MARK");
    if (stallAt == nullptr || mark == nullptr || ++calls != std::atoi(stallAt))
        return static_cast<int>(syscall(SYS_fsync, fd));
    close(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (;;) pause();
}
