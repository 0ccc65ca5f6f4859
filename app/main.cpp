#include <cstdio>
#include <cstring>

#include "app/mainflow.h"

namespace {

const char help[] =
    "usage: docviewer\n"
    "\n"
    "Shows the document this program carries on an 80 x 25 colour text screen, in the\n"
    "terminal it runs in. The menu reads it in the viewer or writes it as ASCII.DOX in the\n"
    "current directory. In the viewer: Up, Down, PgUp, PgDn, Home and End move, F1 searches,\n"
    "F2 prints, ESC goes back. It takes no other arguments; see man docviewer.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 after the farewell, 255 after an error on screen (\"ERROR: ...\"), 1 when\n"
    "there is no terminal that can show the screen, 2 wrong usage.\n";

}  // namespace

// Answers --help and --version without a terminal; with no arguments it is the viewer.
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(help, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("docviewer " DOCVIEWER_VERSION);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "docviewer: unexpected argument '%s'; see docviewer --help\n",
                     argv[1]);
        return 2;
    }
    runProgram();
}
