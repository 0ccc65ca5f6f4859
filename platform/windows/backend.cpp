// The Windows console back-end: the page in a console screen buffer of its own, the keys and
// the mouse from the console's input records, the printer through winspool.

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/codepage437.h"
#include "platform/console.h"
#include "platform/finaltext.h"
#include "platform/keyqueue.h"
#include "platform/programname.h"
#include "platform/windows/consolecodec.h"

static_assert(sizeof(CHAR_INFO) == sizeof(ConsoleCell), "a ConsoleCell is a CHAR_INFO");

namespace {

constexpr ULONGLONG framesApartMs = 16;  // a long job shows at most about 60 frames a second
constexpr uint8_t ctrlX = 24;

struct Console {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE original = INVALID_HANDLE_VALUE;  // the screen buffer the program was started in
    HANDLE screen = INVALID_HANDLE_VALUE;    // the program's own, 80 x 25
    HANDLE wake = nullptr;                   // set by the control handler
    DWORD inputMode = 0;
    WORD originalAttributes = 0x07;
    bool stdoutIsConsole = false;
    std::array<ConsoleCell, pageCells> shown{};
    bool shownKnown = false;
    int cursorCol = -1, cursorRow = -1, cursorVisible = -1;
    KeyQueue keys;
    int motion = 0;
    MouseTracker mouse;
    ULONGLONG lastFrameMs = 0;
    HANDLE printer = nullptr;
    bool jobShown = false;
};

Console con;
bool opened = false;
std::atomic<bool> restored{false};
// Wine raises Ctrl+C as an event even with processed input off; it is a key all the same.
std::atomic<int> ctrlCPending{0};

void restoreConsole() {
    if (!opened || restored.exchange(true)) return;
    SetConsoleMode(con.input, con.inputMode);
    SetConsoleActiveScreenBuffer(con.original);
}

BOOL WINAPI onControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ++ctrlCPending;
        SetEvent(con.wake);
        return TRUE;
    }
    // The window is closing, or the session ending: the console goes back as it was.
    restoreConsole();
    return FALSE;
}

[[noreturn]] void noConsole() {
    std::fprintf(stderr, "%s: no console to run in\n", programName());
    std::exit(1);
}

HANDLE openConsole(const wchar_t* name, DWORD access) {
    return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

Console& ownConsole() {
    if (opened) return con;
    DWORD mode = 0;
    con.stdoutIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    con.input = openConsole(L"CONIN$", GENERIC_READ | GENERIC_WRITE);
    con.original = openConsole(L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
    if (con.input == INVALID_HANDLE_VALUE || con.original == INVALID_HANDLE_VALUE ||
        GetConsoleMode(con.input, &con.inputMode) == 0)
        noConsole();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(con.original, &info) != 0)
        con.originalAttributes = info.wAttributes;
    con.screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    con.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (con.screen == INVALID_HANDLE_VALUE || con.wake == nullptr) noConsole();
    // The window first, so that it is never larger than the buffer.
    const SMALL_RECT window{0, 0, 79, 24};
    SetConsoleWindowInfo(con.screen, TRUE, &window);
    SetConsoleScreenBufferSize(con.screen, COORD{80, 25});
    SetConsoleWindowInfo(con.screen, TRUE, &window);
    opened = true;
    SetConsoleCtrlHandler(onControl, TRUE);
    SetConsoleActiveScreenBuffer(con.screen);
    // Keys as they are typed (no line editing, no echo, no Ctrl+C processing), the mouse and
    // the window's size reported, and quick edit off, so that the mouse scrolls the viewer
    // instead of selecting text.
    SetConsoleMode(con.input, ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    return con;
}

void present() {
    Console& c = ownConsole();
    std::array<ConsoleCell, pageCells> cells;
    pageToConsoleCells(textPage, cells.data());
    for (int row = 0; row < 25; ++row) {
        const auto first = cells.begin() + row * 80;
        if (c.shownKnown && std::equal(first, first + 80, c.shown.begin() + row * 80)) continue;
        CHAR_INFO line[80];
        std::memcpy(line, &*first, sizeof line);
        SMALL_RECT rect{0, static_cast<SHORT>(row), 79, static_cast<SHORT>(row)};
        WriteConsoleOutputW(c.screen, line, COORD{80, 1}, COORD{0, 0}, &rect);
    }
    c.shown = cells;
    c.shownKnown = true;
    const bool visible = ::console.cursorShape == CursorShape::normal;
    if (visible && (c.cursorCol != ::console.cursorCol || c.cursorRow != ::console.cursorRow)) {
        SetConsoleCursorPosition(c.screen, COORD{static_cast<SHORT>(::console.cursorCol - 1),
                                                 static_cast<SHORT>(::console.cursorRow - 1)});
        c.cursorCol = ::console.cursorCol;
        c.cursorRow = ::console.cursorRow;
    }
    if (c.cursorVisible != static_cast<int>(visible)) {
        const CONSOLE_CURSOR_INFO cursor{25, visible ? TRUE : FALSE};
        SetConsoleCursorInfo(c.screen, &cursor);
        c.cursorVisible = visible;
    }
    c.lastFrameMs = GetTickCount64();
}

void presentIfDue() {
    if (GetTickCount64() - ownConsole().lastFrameMs >= framesApartMs) present();
}

void take(const INPUT_RECORD& record) {
    if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const std::string bytes = keyBytes(
            {key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode, key.wVirtualScanCode,
             static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
        for (const char byte : bytes) con.keys.push_back(static_cast<uint8_t>(byte));
    } else if (record.EventType == MOUSE_EVENT) {
        const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
        con.motion += verticalMotion(
            con.mouse, {mouse.dwMousePosition.Y, mouse.dwButtonState, mouse.dwEventFlags});
    } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        con.shownKnown = false;  // drawn again whole
    }
}

// Waits at most timeoutMs (INFINITE: without limit) for the console to say something, and
// takes in what it says.
void pumpInput(DWORD timeoutMs) {
    Console& c = ownConsole();
    const HANDLE handles[] = {c.input, c.wake};
    WaitForMultipleObjects(2, handles, FALSE, timeoutMs);
    for (; ctrlCPending > 0; --ctrlCPending) c.keys.push_back(3);
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(c.input, &waiting) != 0 && waiting > 0) {
        INPUT_RECORD records[64];
        DWORD read = 0;
        if (ReadConsoleInputW(c.input, records, std::min<DWORD>(waiting, 64), &read) == 0) break;
        for (DWORD i = 0; i < read; ++i) take(records[i]);
    }
    if (!c.shownKnown) present();
}

void closePrinter() {
    if (con.printer != nullptr) ClosePrinter(con.printer);
    con.printer = nullptr;
}

// The default printer's name, or empty when there is none.
std::wstring defaultPrinter() {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return L"";
    std::wstring name(size, L'\0');
    if (GetDefaultPrinterW(name.data(), &size) == 0) return L"";
    name.resize(size > 0 ? size - 1 : 0);
    return name;
}

}  // namespace

void ringBell() {
    present();
    MessageBeep(0xFFFFFFFF);
}

void writeStandardOutput(const char* text) {
    Console& c = ownConsole();
    if (c.stdoutIsConsole) {
        consolePrint(text);
        present();
    } else {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)),
                  &written, nullptr);
    }
}

uint8_t readKeyByte() {
    present();
    while (con.keys.empty()) pumpInput(INFINITE);
    return takeFirstKey(con.keys);
}

bool keyWaiting() {
    presentIfDue();
    if (con.keys.empty()) pumpInput(0);
    return !con.keys.empty();
}

void showProgress() {
    presentIfDue();
}

void delayMilliseconds(uint16_t ms) {
    present();
    const ULONGLONG until = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64())
        pumpInput(static_cast<DWORD>(until - now));
}

void endProgram(int status) {
    if (opened) {
        restoreConsole();
        // The console keeps what the program said last: the farewell or an error message.
        for (const FinalRow& row : finalTextOf(textPage)) {
            for (size_t col = 0; col < row.glyphs.size();) {
                size_t end = col;
                std::wstring run;
                while (end < row.glyphs.size() && row.attributes[end] == row.attributes[col])
                    run += static_cast<wchar_t>(glyphOf(row.glyphs[end++]));
                SetConsoleTextAttribute(con.original, row.attributes[col] & 0x7F);
                DWORD written = 0;
                WriteConsoleW(con.original, run.data(), static_cast<DWORD>(run.size()), &written,
                              nullptr);
                col = end;
            }
            SetConsoleTextAttribute(con.original, con.originalAttributes);
            DWORD written = 0;
            WriteConsoleW(con.original, L"\r\n", 2, &written, nullptr);
        }
    }
    std::exit(status);
}

// The console's own line scroll is not worth its keep: only changed rows are written anyway.
void noteRowShift(int16_t, int16_t, int16_t) {}

// The reader finds the file in the folder the viewer was started in.
void handOverFile(const char*) {}

bool mouseDriverPresent() {
    ownConsole();
    return GetSystemMetrics(SM_MOUSEPRESENT) != 0;
}

// The console moves the pointer by character cells; there is no sensitivity to set.
void setDriverSensitivity(int16_t, int16_t) {}

int16_t readMotionCounter() {
    present();
    if (con.motion == 0 && con.keys.empty()) pumpInput(INFINITE);
    const int motion = con.motion;
    con.motion = 0;
    return static_cast<int16_t>(motion);
}

uint8_t printerStatus() {
    const std::wstring name = defaultPrinter();
    if (name.empty()) return printerTimeOut;
    HANDLE printer = nullptr;
    if (OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &printer, nullptr) == 0)
        return printerIoError;
    ClosePrinter(printer);
    return printerReadyStatus;
}

// The document goes to the default printer as it is: RAW, the bytes the program writes.
uint8_t initialisePrinter() {
    const std::wstring name = defaultPrinter();
    con.jobShown = false;
    if (name.empty() ||
        OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &con.printer, nullptr) == 0)
        return printerIoError;
    // The job named as the viewer is.
    wchar_t jobName[MAX_PATH] = L"docviewer";
    MultiByteToWideChar(CP_UTF8, 0, programName(), -1, jobName, MAX_PATH);
    DOC_INFO_1W document{jobName, nullptr, const_cast<wchar_t*>(L"RAW")};
    if (StartDocPrinterW(con.printer, 1, reinterpret_cast<BYTE*>(&document)) == 0 ||
        StartPagePrinter(con.printer) == 0) {
        closePrinter();
        return printerIoError;
    }
    return printerReadyStatus;
}

bool writeToPrinter(const char* bytes, size_t length) {
    // The notice is on screen before the first byte goes out.
    if (!con.jobShown) present();
    con.jobShown = true;
    DWORD written = 0;
    return con.printer != nullptr &&
           WritePrinter(con.printer, const_cast<char*>(bytes), static_cast<DWORD>(length),
                        &written) != 0 &&
           written == length;
}

// The spooler takes the job at once; a Ctrl+X typed before it has it still cancels it.
PrintEnd finishPrinting() {
    if (con.printer == nullptr) return PrintEnd::failed;
    pumpInput(0);
    if (takeWaitingKey(con.keys, ctrlX)) {
        AbortPrinter(con.printer);
        closePrinter();
        return PrintEnd::cancelled;
    }
    const bool printed = EndPagePrinter(con.printer) != 0 && EndDocPrinter(con.printer) != 0;
    closePrinter();
    return printed ? PrintEnd::printed : PrintEnd::failed;
}
