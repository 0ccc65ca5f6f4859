// holdopen FILE: holds FILE open as an editor or a viewer of another maker would, sharing its
// reading only, until standard input ends; says "held" on standard output once it holds it.
// A Windows program, for the Windows viewer's tests under wine.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: holdopen FILE\n", stderr);
        return 2;
    }
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fputs("holdopen: cannot open the file\n", stderr);
        return 1;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) != 0 &&
           read > 0) {
    }
    CloseHandle(file);
    return 0;
}
