#pragma once
// Files for tests: reading one whole, and a folder that is gone when the test is.

#include <string>

std::string readFile(const std::string& path);

struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};
