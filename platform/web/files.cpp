// A web page's files: the page has no file system, only the program's memory. A file being
// replaced is its bytes in memory until it is complete; then it is the page's one copy of
// that file, which the back-end hands to the reader as a download.

#include "platform/files.h"

#include <map>

#include "platform/web/memoryfiles.h"

namespace {

std::map<std::string, std::string> finished, unfinished;

}  // namespace

bool beginReplacing(ReplacingFile& file, const char* name, mode_t) {
    file = ReplacingFile{};
    file.path = name;
    unfinished[file.path].clear();
    return true;
}

void writeToFile(ReplacingFile& file, const char* bytes, size_t length) {
    unfinished[file.path].append(bytes, length);
}

bool finishReplacing(ReplacingFile& file) {
    return completeReplacing(file) && putInPlace(file);
}

// Memory takes every write: a file is complete once written.
bool completeReplacing(ReplacingFile&) {
    return true;
}

bool putInPlace(ReplacingFile& file) {
    finished[file.path] = std::move(unfinished[file.path]);
    unfinished.erase(file.path);
    return true;
}

void abandonReplacing(ReplacingFile& file) {
    unfinished.erase(file.path);
}

// A page has no signals: nothing is left behind that a handler would have to remove.
void removeUnfinishedFiles() {
    unfinished.clear();
}

std::string_view fileContent(const char* name) {
    const auto found = finished.find(name);
    return found == finished.end() ? std::string_view() : std::string_view(found->second);
}
