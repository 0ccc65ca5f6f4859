#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/document.h"
#include "app/mainflow.h"
#include "app/pictures.h"
#include "platform/console.h"
#include "platform/programname.h"

namespace {

const char help[] =
    "usage: %s\n"
    "\n"
    "Shows the document this program carries on an 80 x 25 colour text screen, in the\n"
    "terminal it runs in. The menu reads it in the viewer or writes it as %s in the\n"
    "current directory. In the viewer: Up, Down, PgUp, PgDn, Home and End move, F1 searches,\n"
    "F2 prints, ESC goes back. It takes no other arguments.\n"
    "\n"
    "  --text     write the document to standard output as UTF-8 instead, for a screen\n"
    "             reader, a pipe or grep\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 after the farewell, 255 after an error on screen (\"ERROR: ...\"), 1 when\n"
    "there is no terminal that can show the screen, 2 wrong usage.\n";

// What could not be written there is a failure like any other.
int finished() {
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

// The document as text, each line in UTF-8 with a line feed: what docpack --extract gives.
int writeText(const char* name) {
    if (!readPictures() || !readDocument()) {
        std::fprintf(stderr, "%s: its document is damaged\n", name);
        return 1;
    }
    for (int16_t i = 0; i < lineCount; ++i) {
        for (const char* p = lineText(i); *p != '\0'; ++p) {
            const std::string_view glyph = glyphUtf8(adapterCodePage, static_cast<uint8_t>(*p));
            std::fwrite(glyph.data(), 1, glyph.size(), stdout);
        }
        std::fputc('\n', stdout);
    }
    return finished();
}

}  // namespace

// Answers --help and --version without a terminal; with no arguments it is the viewer. It
// calls itself by the name it was started as: an author's viewer is the author's program.
int main(int argc, char** argv) {
    setProgramName(argc > 0 ? argv[0] : nullptr);
    const char* name = programName();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        // A damaged region leaves the export's usual name, and the error for when it runs.
        readPictures();
        std::printf(help, name, exportName);
        return finished();
    }
    if (argc == 2 && std::strcmp(argv[1], "--text") == 0) return writeText(name);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (docviewer %s)\n", name, DOCVIEWER_VERSION);
        return finished();
    }
    if (argc > 1) {
        std::fprintf(stderr, "%s: unexpected argument '%s'; see %s --help\n", name, argv[1], name);
        return 2;
    }
    runProgram();
}
