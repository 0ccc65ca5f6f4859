/*
 * Keeps one fixed table of targets and finds rows in it by name, by a file name's suffix or by the
 * platform this is compiled for. The suffix and platform lookups go through the name lookup. The
 * pointers handed out lead into the table, so they stay valid for the whole run and are not to be
 * freed; null means no match.
 */
#include "tools/docpack/targets.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace {

// The names are repeated as literals in the lookups below; a row renamed only here would make them
// return null.
constexpr Target targets[] = {
    {"linux-x86_64", ImageFormat::elf, "docviewer", "build/package", "", "a Linux program",
     "make builds it; the Debian package and the Windows zip carry it"},
    {"linux-arm64", ImageFormat::elf, "docviewer", "build-arm64/package", "", "a Linux program",
     "make arm64 builds it; the Debian package and the Windows zip carry it"},
    {"windows", ImageFormat::pe, "docviewer.exe", "build-windows", ".exe", "a Windows program",
     "make windows builds it; the Debian package and the Windows zip carry it"},
    {"web", ImageFormat::webPage, "docviewer.html", "build-web", ".html", "a web page",
     "make web builds it; the Debian package and the Windows zip carry it"},
};

}  // namespace

// Only the file name's letters are lowered, so a suffix with a capital never matches. The size
// test comes first because a longer suffix would step before the name's beginning.
bool nameEndsWith(std::string_view fileName, std::string_view suffix) {
    return fileName.size() >= suffix.size() &&
           std::equal(
               suffix.begin(), suffix.end(), fileName.end() - static_cast<ptrdiff_t>(suffix.size()),
               [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

const Target* targetNamed(std::string_view name) {
    for (const Target& target : targets)
        if (target.name == name) return &target;
    return nullptr;
}

const Target* targetBySuffix(std::string_view fileName) {
    // A zip is how Windows programs travel.
    if (nameEndsWith(fileName, ".exe") || nameEndsWith(fileName, ".zip"))
        return targetNamed("windows");
    if (nameEndsWith(fileName, ".html") || nameEndsWith(fileName, ".htm"))
        return targetNamed("web");
    return nullptr;
}

// Chosen when compiling, not when running.
const Target* nativeTarget() {
#if defined(__x86_64__) && defined(__linux__)
    return targetNamed("linux-x86_64");
#elif defined(__aarch64__) && defined(__linux__)
    return targetNamed("linux-arm64");
#elif defined(_WIN32)
    return targetNamed("windows");
#else
    return nullptr;
#endif
}

std::string targetNames() {
    std::string names;
    for (const Target& target : targets) {
        if (!names.empty()) names += ", ";
        names += target.name;
    }
    return names;
}
