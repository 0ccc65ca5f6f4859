#pragma once
// Files for tests: reading one whole, and a folder that is gone when the test is. Folders are
// made in TMPDIR, which the test run points at a folder of its own (tests/leftovers).

#include <string>

std::string readFile(const std::string& path);

struct TempDir {
    std::string path;
    explicit TempDir(const std::string& kind = "test");  // TMPDIR/docviewer-KIND-XXXXXX
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// A tmpfs of the given size ("16k") mounted over a folder while the guard lives, as a disk
// that fills up; mounting needs root. error says why it could not be mounted.
struct SmallDisk {
    std::string path, error;
    bool mounted = false;
    SmallDisk(const std::string& folder, const std::string& size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
};
