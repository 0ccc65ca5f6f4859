/*
 * Keeps the last part of the program's path, without ".exe", in one string; a path that leaves
 * nothing doesn't replace it.
 */
#include "platform/programname.h"

#include <cctype>
#include <string>

namespace {

std::string name = "docviewer";

}  // namespace

void setProgramName(const char* argv0) {
    std::string given = argv0 != nullptr ? argv0 : "";
    given.erase(0, given.find_last_of("/\\") + 1);
    // In "notes.EXE", 9 characters long, the dot is looked for at 5, leaving "notes".
    const size_t dot = given.size() >= 4 ? given.size() - 4 : std::string::npos;
    if (dot != std::string::npos && given[dot] == '.' &&
        std::tolower(static_cast<unsigned char>(given[dot + 1])) == 'e' &&
        std::tolower(static_cast<unsigned char>(given[dot + 2])) == 'x' &&
        std::tolower(static_cast<unsigned char>(given[dot + 3])) == 'e')
        given.erase(dot);
    if (!given.empty()) name = given;
}

const char* programName() {
    return name.c_str();
}
