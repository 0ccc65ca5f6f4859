#pragma once
// What docpack needs of the machine it runs on beyond the replacement of platform/files.h: its
// arguments, its files read and told apart, and where it lies. One implementation for POSIX
// (Linux, and a web page's in-memory files), one for Windows (windows/hostfiles.cpp); paths
// are UTF-8 on both.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The command line as UTF-8, the program's name first.
std::vector<std::string> commandLine(int argc, char** argv);

inline constexpr int standardInput = 0, standardOutput = 1;

enum class FileKind : uint8_t { regular, directory, other };
struct OpenedFile {
    int fd = -1;  // -1: not opened, for error, or for its kind
    FileKind kind = FileKind::other;
    uint64_t size = 0;
    int error = 0;  // the errno of an open that failed
};
// Opens path for reading without waiting on it (a FIFO opens at once). With regularOnly a file
// that is not regular is closed again and told by its kind; without, a pipe or a device stays
// open to be read. A directory is never opened.
OpenedFile openForReading(const std::string& path, bool regularOnly);
// Reads up to size bytes: how many, 0 at the end, below 0 on an error (errno says which).
long readSome(int fd, void* buffer, size_t size);
void closeFile(int fd);

// Whether the two paths name one file ("-": standard input); false where either is not there.
bool sameFile(const std::string& a, const std::string& b);
// The permission bits a viewer made from base gets (0 where the machine has none).
unsigned modeOf(const std::string& base);
// Makes the file being written runnable by whoever may read it, where the machine asks that.
void makeRunnable(int fd);
bool standardOutputIsTerminal();
// Any signal that ends docpack while it writes (Ctrl+C, a hang-up, a kill, a timer) takes the
// files it has not finished with it; the signal then ends docpack as it would have. A signal
// the caller ignores stays ignored. A write past the file-size limit, or to a pipe nobody
// reads, fails as a write error instead of ending docpack.
void removeUnfinishedOnEndingSignals();
// The running docpack's own file; empty where that cannot be known.
std::filesystem::path programFile();

// A UTF-8 path as the machine's file functions take it, and back.
std::filesystem::path pathOf(const std::string& utf8);
std::string utf8Of(const std::filesystem::path& path);
