#pragma once
// A file written beside the one it replaces and put in its place only when it is complete,
// so that a failed write never leaves a short file nor destroys the one there was.

#include <cstddef>
#include <string>

struct ReplacingFile {
    std::string path;
    std::string temporaryPath;
    int fd = -1;
    bool failed = false;
};

// Creates the temporary file beside path; false when it cannot be created.
bool beginReplacing(ReplacingFile& file, const char* path);
// Writes the bytes; a failure is remembered and later writes are skipped.
void writeToFile(ReplacingFile& file, const char* bytes, size_t length);
// Closes the file and puts it in place; false (and the temporary file removed) when any
// write, the close or the rename failed.
bool finishReplacing(ReplacingFile& file);
