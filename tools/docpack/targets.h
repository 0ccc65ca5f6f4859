#pragma once
// The machines a viewer can be made for: their names, the file kind each one's viewer is, the
// names that call for it, and where its base viewer is found beside docpack.

#include <string>
#include <string_view>

enum class ImageFormat : uint8_t { elf, pe, webPage };

struct Target {
    std::string_view name;  // as --target and a viewer's picture region name it
    ImageFormat format;
    std::string_view baseFile;  // the base viewer's file name
    std::string_view buildDir;  // the build tree's folder that holds its release base
    std::string_view suffix;    // what its viewers' names end with ("" for Linux)
    std::string_view kind;      // for messages: "a Linux program", "a web page", ...
    std::string_view madeBy;    // for a missing base: what builds or carries it
};

// Whether a file's name ends with suffix (given in lower case), in any case: book.EXE is a .exe.
bool nameEndsWith(std::string_view fileName, std::string_view suffix);

const Target* targetNamed(std::string_view name);
// The target a viewer's name calls for by its suffix (.exe or .zip, .html or .htm, in any
// case): the Windows or the web one, or nothing for a name without one of these (a Linux
// program, or its .tar.gz).
const Target* targetBySuffix(std::string_view fileName);
// The machine docpack runs on, when a viewer is built for it.
const Target* nativeTarget();
// "linux-x86_64, linux-arm64, windows, web"
std::string targetNames();
