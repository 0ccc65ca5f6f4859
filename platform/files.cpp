#include "platform/files.h"

// Replacing files on a POSIX file system, with its owners, modes and links (the Windows half
// is platform/windows/files.cpp).

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cleanup.h"
#include "platform/posixio.h"

namespace {

// The temporary files of the replacements under way (docpack completes every part of a split
// before it puts one in place), for a signal handler to remove. The list changes only with
// every signal blocked, so that a handler never finds it half changed.
std::vector<std::string> unfinished;

template <typename Change>
void changeUnfinished(Change change) {
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    change();
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void setUnfinished(const std::string& path) {
    changeUnfinished([&path] { unfinished.push_back(path); });
}

void setFinished(const std::string& path) {
    changeUnfinished([&path] { std::erase(unfinished, path); });
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool refuse(ReplacingFile& file, const std::string& why) {
    file.problem = file.path + why;
    return false;
}

// Follows the user's own symbolic links from file.path to the file they name; false (and
// the reason) at a link of another user's. exists tells whether that file is there.
bool resolve(ReplacingFile& file, struct stat& target, bool& exists) {
    for (int hops = 0;; ++hops) {
        if (lstat(file.path.c_str(), &target) != 0) {
            exists = false;
            return errno == ENOENT || refuse(file, std::string(": ") + std::strerror(errno));
        }
        exists = true;
        if (!S_ISLNK(target.st_mode)) return true;
        if (target.st_uid != geteuid())
            return refuse(file, " is a symbolic link of another user: not followed");
        if (hops == 40) return refuse(file, std::string(": ") + std::strerror(ELOOP));
        char link[PATH_MAX];
        const ssize_t n = readlink(file.path.c_str(), link, sizeof link - 1);
        if (n < 0) return refuse(file, std::string(": ") + std::strerror(errno));
        link[n] = '\0';
        file.path = link[0] == '/' ? std::string(link) : directoryOf(file.path) + link;
    }
}

// Whether the user may replace the file that is there, and how.
bool mayReplace(ReplacingFile& file, const struct stat& target) {
    if (!S_ISREG(target.st_mode)) return refuse(file, " is not a regular file");
    // A file that nobody may write says so on purpose, even to root.
    if ((target.st_mode & 0222) == 0 ||
        faccessat(AT_FDCWD, file.path.c_str(), W_OK, AT_EACCESS) != 0)
        return refuse(file, std::string(": ") + std::strerror(EACCES));
    if (target.st_nlink > 1) {
        if (target.st_uid != geteuid())
            return refuse(file, " has other links and belongs to another user");
        file.inPlace = true;
    }
    return true;
}

// The content of the finished temporary file into the file itself, which keeps its other
// links. The room is taken first, so that a full disk leaves the old content whole.
bool copyInPlace(const ReplacingFile& file) {
    const off_t size = lseek(file.fd, 0, SEEK_END);
    const int out = open(file.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (size < 0 || out < 0) {
        if (out >= 0) close(out);
        return false;
    }
    bool complete = size == 0 || posix_fallocate(out, 0, size) == 0;
    char buffer[65536];
    for (off_t at = 0; complete && at < size;) {
        const ssize_t n = pread(file.fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        complete = n > 0 && writeAll(out, buffer, static_cast<size_t>(n));
        at += n;
    }
    complete = complete && ftruncate(out, size) == 0 && fsync(out) == 0;
    return close(out) == 0 && complete;
}

}  // namespace

bool beginReplacing(ReplacingFile& file, const char* name, mode_t newFileMode) {
    file = ReplacingFile{};
    file.path = name;
    struct stat target {};
    bool exists = false;
    if (!resolve(file, target, exists) || (exists && !mayReplace(file, target))) return false;
    const std::string path = file.path;
    const size_t slash = path.find_last_of('/');
    file.temporaryPath = directoryOf(path) + "." + path.substr(slash + 1) + "-XXXXXX";
    addCleanupStep(removeUnfinishedFiles);
    file.fd = mkstemp(file.temporaryPath.data());
    if (file.fd < 0) return refuse(file, std::string(": ") + std::strerror(errno));
    setUnfinished(file.temporaryPath);
    if (exists) {
        // Owner first: a change of owner clears the set-id bits that the mode then restores.
        if (fchown(file.fd, target.st_uid, target.st_gid) != 0) {
            [[maybe_unused]] const int groupOnly =
                fchown(file.fd, static_cast<uid_t>(-1), target.st_gid);
        }
        fchmod(file.fd, target.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(file.fd, newFileMode & ~mask);
    }
    return true;
}

void writeToFile(ReplacingFile& file, const char* bytes, size_t length) {
    if (!file.failed && !writeAll(file.fd, bytes, length)) {
        file.failed = true;
        file.writeError = errno;
    }
}

bool finishReplacing(ReplacingFile& file) {
    return completeReplacing(file) && putInPlace(file);
}

// A file replaced in place keeps its temporary file open: its content is copied from it.
bool completeReplacing(ReplacingFile& file) {
    bool complete = !file.failed && fsync(file.fd) == 0;
    if (!file.inPlace) {
        complete = close(file.fd) == 0 && complete;
        file.fd = -1;
    }
    if (!complete) {
        // What failed, not what the cleaning up met.
        const int why = file.failed ? file.writeError : errno;
        abandonReplacing(file);
        errno = why;
    }
    return complete;
}

bool putInPlace(ReplacingFile& file) {
    bool complete = true;
    if (file.inPlace) {
        complete = copyInPlace(file);
        complete = close(file.fd) == 0 && complete;
        file.fd = -1;
    } else {
        complete = std::rename(file.temporaryPath.c_str(), file.path.c_str()) == 0;
    }
    if (!complete || file.inPlace) unlink(file.temporaryPath.c_str());
    setFinished(file.temporaryPath);
    return complete;
}

void abandonReplacing(ReplacingFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    if (!file.temporaryPath.empty()) unlink(file.temporaryPath.c_str());
    setFinished(file.temporaryPath);
}

void removeUnfinishedFiles() {
    for (const std::string& path : unfinished) unlink(path.c_str());
}

std::string unsafeLinkOnTheWay(const std::string& path) {
    // The folders still to pass, the nearest last; the path walked so far.
    std::vector<std::string> ahead;
    const auto push = [&ahead](const std::string& text) {
        std::vector<std::string> parts;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('/', at), text.size());
            if (end > at) parts.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        ahead.insert(ahead.end(), parts.rbegin(), parts.rend());
    };
    push(path);
    if (ahead.empty()) return "";
    ahead.erase(ahead.begin());  // the last part
    std::string walked = path[0] == '/' ? "/" : "";
    for (int hops = 0; !ahead.empty();) {
        const std::string part = ahead.back();
        ahead.pop_back();
        std::string next = walked;
        if (!next.empty() && next.back() != '/') next += '/';
        next += part;
        struct stat link {
        }, folder{};
        if (lstat(next.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            walked = next;
            continue;
        }
        if (stat(walked.empty() ? "." : walked.c_str(), &folder) == 0 &&
            (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
            link.st_uid != geteuid() && link.st_uid != folder.st_uid)
            return next + " is a symbolic link of another user's in a shared folder: not followed";
        char target[PATH_MAX];
        const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
        if (n < 0 || ++hops > 40) return "";  // what cannot be followed, the write will say
        target[n] = '\0';
        if (target[0] == '/') walked = "/";
        push(target);
    }
    return "";
}
