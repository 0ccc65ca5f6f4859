#include "tools/docpack/hostfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/cleanup.h"
#include "platform/endingsignals.h"

std::vector<std::string> commandLine(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // emscripten starts with every permission masked, which would leave the viewers it writes
    // unreadable; a page's files are its author's, with a login's usual mask.
    umask(022);
#endif
    return std::vector<std::string>(argv, argv + argc);
}

OpenedFile openForReading(const std::string& path, bool regularOnly) {
    OpenedFile file;
    file.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (file.fd < 0 || fstat(file.fd, &st) != 0) {
        // Kept before close, which may change errno.
        file.error = errno;
        if (file.fd >= 0) close(file.fd);
        file.fd = -1;
        return file;
    }
    file.kind = S_ISREG(st.st_mode)   ? FileKind::regular
                : S_ISDIR(st.st_mode) ? FileKind::directory
                                      : FileKind::other;
    file.size = static_cast<uint64_t>(st.st_size);
    // A file refused here has fd -1 but error 0, so the caller tells the reason from its kind.
    if (file.kind == FileKind::directory || (regularOnly && file.kind != FileKind::regular)) {
        close(file.fd);
        file.fd = -1;
        return file;
    }
    if (S_ISFIFO(st.st_mode)) {
        // A FIFO opened without waiting has no writer yet, and would read as an empty text: it
        // is opened again, waiting for its writer.
        close(file.fd);
        file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file.fd < 0) file.error = errno;
        return file;
    }
    fcntl(file.fd, F_SETFL, 0);  // opened, the reads wait as they should
    return file;
}

long readSome(int fd, void* buffer, size_t size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        // A read that a signal interrupted is tried again; other errors go to the caller with
        // errno untouched.
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

void closeFile(int fd) {
    if (fd != standardInput) close(fd);
}

bool sameFile(const std::string& a, const std::string& b) {
    const auto statOf = [](const std::string& path, struct stat& st) {
        return path == "-" ? fstat(standardInput, &st) == 0 : stat(path.c_str(), &st) == 0;
    };
    struct stat first {
    }, second{};
    // Device and inode together identify a file, so a hard link or a symbolic link to it counts as
    // the same one.
    return statOf(a, first) && statOf(b, second) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

unsigned modeOf(const std::string& base) {
    struct stat st {};
    return stat(base.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

void makeRunnable(int fd) {
    struct stat st {};
    // Each read bit, moved down two places, becomes the execute bit of the same class: 0644 gives
    // 0755, and 0640 gives 0750.
    if (fstat(fd, &st) == 0) fchmod(fd, (st.st_mode & 07777) | (st.st_mode & 0444) >> 2);
}

bool standardOutputIsTerminal() {
    return isatty(standardOutput) != 0;
}

std::filesystem::path programFile() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
}

std::filesystem::path pathOf(const std::string& utf8) {
    return utf8;
}

std::string utf8Of(const std::filesystem::path& path) {
    return path.string();
}

namespace {

void onEndingSignal(int signal, siginfo_t* info, void*) {
    if (fromFileSizeLimit(signal, info)) return;
    runCleanupSteps();
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void removeUnfinishedOnEndingSignals() {
    struct sigaction ending {};
    ending.sa_sigaction = onEndingSignal;
    ending.sa_flags = SA_SIGINFO;
    sigemptyset(&ending.sa_mask);
    forEachEndingSignal([&ending](int signal) {
        struct sigaction before {};
        if (sigaction(signal, &ending, &before) == 0 && before.sa_handler == SIG_IGN)
            sigaction(signal, &before, nullptr);
    });
    // What docpack says on a closed pipe is lost, not a failure: a write to standard output
    // (`-o -`) that fails is told as the error it is.
    ::signal(SIGPIPE, SIG_IGN);
}
