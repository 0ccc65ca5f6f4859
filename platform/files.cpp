#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

bool beginReplacing(ReplacingFile& file, const char* path) {
    file = ReplacingFile{};
    file.path = path;
    const std::string name = path;
    const size_t slash = name.find_last_of('/');
    // Beside the target, so that the rename stays on one file system.
    file.temporaryPath = (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + "." +
                         name.substr(slash == std::string::npos ? 0 : slash + 1) + "-XXXXXX";
    file.fd = mkstemp(file.temporaryPath.data());
    if (file.fd < 0) return false;
    // A new file gets the mode any created file would get, not mkstemp's private one.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(file.fd, 0666 & ~mask);
    return true;
}

void writeToFile(ReplacingFile& file, const char* bytes, size_t length) {
    while (!file.failed && length > 0) {
        const ssize_t n = write(file.fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            file.failed = true;
            return;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

bool finishReplacing(ReplacingFile& file) {
    bool complete = !file.failed && fsync(file.fd) == 0;
    complete = close(file.fd) == 0 && complete;
    file.fd = -1;
    complete = complete && std::rename(file.temporaryPath.c_str(), file.path.c_str()) == 0;
    if (!complete) unlink(file.temporaryPath.c_str());
    return complete;
}
