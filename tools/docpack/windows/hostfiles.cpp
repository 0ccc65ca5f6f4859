// docpack's files on Windows: paths as UTF-8 turned into the wide ones Windows takes, files in
// binary mode, a file told by its volume and index, the folder by the module's own name.

#include "tools/docpack/hostfiles.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/windows/utf16.h"

namespace {

// A file's volume and index: what tells it apart whatever name reaches it.
bool identityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE handle =
        path == "-" ? GetStdHandle(STD_INPUT_HANDLE)
                    : CreateFileW(wideOf(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    if (path != "-") CloseHandle(handle);
    return known;
}

}  // namespace

// The bytes of standard input and output are a viewer's or a text's, never lines to translate.
std::vector<std::string> commandLine(int, char**) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> line;
    line.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) line.push_back(narrowOf(arguments[i]));
    LocalFree(arguments);
    return line;
}

OpenedFile openForReading(const std::string& path, bool regularOnly) {
    OpenedFile file;
    const DWORD attributes = GetFileAttributesW(wideOf(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        file.kind = FileKind::directory;
        return file;
    }
    file.fd = _wopen(wideOf(path).c_str(), _O_RDONLY | _O_BINARY);
    struct _stat64 st {};
    if (file.fd < 0 || _fstat64(file.fd, &st) != 0) {
        file.error = errno;
        if (file.fd >= 0) _close(file.fd);
        file.fd = -1;
        return file;
    }
    file.kind = (st.st_mode & _S_IFMT) == _S_IFREG ? FileKind::regular : FileKind::other;
    file.size = static_cast<uint64_t>(st.st_size);
    if (regularOnly && file.kind != FileKind::regular) {
        _close(file.fd);
        file.fd = -1;
    }
    return file;
}

long readSome(int fd, void* buffer, size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size < 0x40000000 ? size : 0x40000000));
}

void closeFile(int fd) {
    if (fd != standardInput) _close(fd);
}

bool sameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return identityOf(a, first) && identityOf(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

// Windows has no permission bits to copy: a program runs by its name.
unsigned modeOf(const std::string&) {
    return 0;
}

void makeRunnable(int) {}

// Windows ends docpack.exe at Ctrl+C from a thread of its own while the files being written are
// still open, which Windows does not let anyone remove: what is unfinished stays beside its place.
void removeUnfinishedOnEndingSignals() {}

bool standardOutputIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}

std::filesystem::path programFile() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            return std::filesystem::path(name);
        }
        name.resize(name.size() * 2);
    }
}

std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(wideOf(utf8));
}

std::string utf8Of(const std::filesystem::path& path) {
    return narrowOf(path.wstring());
}
