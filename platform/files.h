#pragma once
// A file written beside the one it replaces and put in its place only when it is complete,
// so that a failed write never leaves a short file nor destroys the one there was. What
// belongs to the file it replaces stays: its mode, its owner and group where the process may
// keep them, a symbolic link of the user's own to it, and its other hard links.

#include <sys/types.h>

#include <cstddef>
#include <string>

struct ReplacingFile {
    std::string path;           // what gets the content: the name, or what an own link names
    std::string temporaryPath;  // beside path, so that the rename stays on one file system
    int fd = -1;
    bool failed = false;
    int writeError = 0;    // the errno of the write that failed
    bool inPlace = false;  // the file has other links: the content is copied into it at the end
    std::string problem;   // why beginReplacing refused, beginning with the file's name
};

// Creates the temporary file for name; false when the file cannot be replaced: it is not a
// regular file, the user may not write it, or it is reached through a symbolic link or has
// other links that belong to another user (in a shared directory they may lead anywhere). A new
// file gets newFileMode less the umask.
bool beginReplacing(ReplacingFile& file, const char* name, mode_t newFileMode = 0666);
// Writes the bytes; a failure is remembered and later writes are skipped.
void writeToFile(ReplacingFile& file, const char* bytes, size_t length);
// Puts the content in place; false (the old file as it was, the temporary file removed) when
// any write, the close or the replacement failed. The same as completeReplacing, then
// putInPlace.
bool finishReplacing(ReplacingFile& file);
// The two halves of finishReplacing, for a set of files that is replaced whole or not at all:
// every file completed beside its place first (false, and the temporary file removed, when a
// write or the close failed), then each put in place.
bool completeReplacing(ReplacingFile& file);
bool putInPlace(ReplacingFile& file);
// Gives a replacement up: the temporary file removed, the old file as it was.
void abandonReplacing(ReplacingFile& file);
// Removes the temporary files of the replacements under way; safe in a signal handler.
void removeUnfinishedFiles();

// Why writing through path would follow a symbolic link that another user could have laid in
// its way: one in a world-writable sticky folder (as /tmp) that belongs neither to the user nor
// to the folder's owner, in any of the folders path passes through. The kernel refuses to
// follow such links where fs.protected_symlinks is set; elsewhere this does. Empty when there
// is none. The last part of path is beginReplacing's to judge.
std::string unsafeLinkOnTheWay(const std::string& path);
