// Files on Windows: a replacement written beside the file and moved into its place, since
// msvcrt's rename will not replace a file; and writing a descriptor whole.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cleanup.h"
#include "platform/files.h"
#include "platform/posixio.h"
#include "platform/windows/utf16.h"

namespace {

// One slot, so the cleanup step knows only the replacement begun last. Empty means there is
// nothing to remove.
char unfinishedPath[MAX_PATH];

// The reason is joined straight onto the path, so it brings its own space or colon.
bool refuse(ReplacingFile& file, const std::string& why) {
    file.problem = file.path + why;
    return false;
}

}  // namespace

// On true the temporary file is open in fd and the target is still untouched; on false the reason
// is in problem.
bool beginReplacing(ReplacingFile& file, const char* name, mode_t) {
    file = ReplacingFile{};
    file.path = name;
    const DWORD attributes = GetFileAttributesW(wideOf(file.path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A reparse point may be a link, and the move would put a file where the link was.
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            return refuse(file, " is not a regular file");
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return refuse(file, std::string(": ") + std::strerror(EACCES));
        // A file that another program holds open without letting it be deleted, or whose
        // access list denies it, cannot be replaced: told now, not at the rename after the
        // whole document was written.
        const HANDLE probe = CreateFileW(wideOf(file.path).c_str(), GENERIC_WRITE | DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            return refuse(file, GetLastError() == ERROR_SHARING_VIOLATION
                                    ? ": in use by another program"
                                    : std::string(": ") + std::strerror(EACCES));
        CloseHandle(probe);
    }
    // The temporary file shares the target's directory so that the move stays on one volume. For
    // docs/a.txt and process 0x1a2b the first name tried is docs/.a.txt-00001a2b00.
    const size_t slash = file.path.find_last_of("/\\");
    const std::string directory = slash == std::string::npos ? "" : file.path.substr(0, slash + 1);
    const std::string base = file.path.substr(slash == std::string::npos ? 0 : slash + 1);
    // _O_EXCL makes a name already taken fail instead of being overwritten, and the next attempt
    // changes the last two digits. After 100 failures the last errno is the one told.
    for (unsigned attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-%08lx%02u", GetCurrentProcessId(), attempt);
        file.temporaryPath = directory;
        file.temporaryPath.append(".").append(base).append(suffix);
        file.fd = _wopen(wideOf(file.temporaryPath).c_str(),
                         _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    }
    if (file.fd < 0) return refuse(file, std::string(": ") + std::strerror(errno));
    addCleanupStep(removeUnfinishedFiles);
    std::snprintf(unfinishedPath, sizeof unfinishedPath, "%s", file.temporaryPath.c_str());
    return true;
}

// After one failure later writes are skipped, so the first errno survives until completeReplacing
// reads it.
void writeToFile(ReplacingFile& file, const char* bytes, size_t length) {
    if (!file.failed && !writeAll(file.fd, bytes, length)) {
        file.failed = true;
        file.writeError = errno;
    }
}

bool finishReplacing(ReplacingFile& file) {
    return completeReplacing(file) && putInPlace(file);
}

bool completeReplacing(ReplacingFile& file) {
    // The data is flushed before the move can name it as the finished file.
    bool complete = !file.failed && _commit(file.fd) == 0;
    // The close stands left of the && so that it runs even when the flush failed.
    complete = _close(file.fd) == 0 && complete;
    file.fd = -1;
    if (!complete) {
        // What failed, not what the cleaning up met.
        const int why = file.failed ? file.writeError : errno;
        abandonReplacing(file);
        errno = why;
    }
    return complete;
}

// Needs the descriptor closed by completeReplacing first, as Windows will not move a file held
// open this way.
bool putInPlace(ReplacingFile& file) {
    const bool complete = MoveFileExW(wideOf(file.temporaryPath).c_str(), wideOf(file.path).c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!complete) _wunlink(wideOf(file.temporaryPath).c_str());
    unfinishedPath[0] = '\0';
    return complete;
}

// Usable at either stage: a closed descriptor and an empty temporary path are each passed over.
void abandonReplacing(ReplacingFile& file) {
    if (file.fd >= 0) _close(file.fd);
    file.fd = -1;
    if (!file.temporaryPath.empty()) _wunlink(wideOf(file.temporaryPath).c_str());
    unfinishedPath[0] = '\0';
}

void removeUnfinishedFiles() {
    if (unfinishedPath[0] != '\0') _unlink(unfinishedPath);
}

// Windows has no sticky shared folders whose links another user lays.
std::string unsafeLinkOnTheWay(const std::string&) {
    return "";
}

bool writeAll(int fd, const void* bytes, size_t length) {
    const char* p = static_cast<const char*>(bytes);
    while (length > 0) {
        // _write returns an int, so a piece is held to 1 GiB to keep its count positive. A short
        // write goes on from where it stopped.
        const int n =
            _write(fd, p, static_cast<unsigned>(length < 0x40000000 ? length : 0x40000000));
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop could turn forever without progress.
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}
