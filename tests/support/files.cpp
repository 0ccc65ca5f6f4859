/*
 * Reads whole files for tests and ties scratch folders and tmpfs mounts to guard objects: the
 * constructor makes the resource, the destructor takes it away.
 */
#include "tests/support/files.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that can't be opened reads as "", the same as an empty one.
    text << in.rdbuf();
    return text.str();
}

TempDir::TempDir(const std::string& kind) {
    const char* parent = std::getenv("TMPDIR");
    std::string pattern = std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") +
                          "/docviewer-" + kind + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the folder's real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // With an error code, a failed removal is not thrown out of the destructor.
    std::filesystem::remove_all(path, ignored);
}

SmallDisk::SmallDisk(const std::string& folder, const std::string& size) : path(folder) {
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    if (!mounted) error = "mounting a tmpfs needs root: " + std::string(std::strerror(errno));
}

SmallDisk::~SmallDisk() {
    // A lazy unmount, should something still hold it, so that no mount outlives its test.
    if (mounted && umount(path.c_str()) != 0) umount2(path.c_str(), MNT_DETACH);
}
