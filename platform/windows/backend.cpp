// The Windows console back-end: the page in a console screen buffer of its own, the keys and
// the mouse from the console's input records, under the core's rules (platform/core/core.h). A
// console that takes virtual-terminal sequences (Windows 10 1809 on, Windows Terminal) is sent the
// frames a terminal gets, in the adapter's exact colours and with blink; another is written cell by
// cell in its own sixteen colours.

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "data/codepages.h"
#include "platform/backend.h"
#include "platform/cleanup.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/core/finaltext.h"
#include "platform/core/sizenotice.h"
#include "platform/programname.h"
#include "platform/vt/framewriter.h"
#include "platform/windows/consolecodec.h"
#include "platform/windows/utf16.h"

static_assert(sizeof(CHAR_INFO) == sizeof(ConsoleCell), "a ConsoleCell is a CHAR_INFO");

namespace {

struct Console {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE original = INVALID_HANDLE_VALUE;  // the screen buffer the program was started in
    HANDLE screen = INVALID_HANDLE_VALUE;    // the program's own, 80 x 25
    HANDLE wake = nullptr;                   // set by the control handler
    DWORD inputMode = 0;
    WORD originalAttributes = 0x07;
    bool stdoutIsConsole = false;
    MouseTracker mouse;
    // The only program on its console, as one started from Explorer is: the console closes
    // with it.
    bool alone = false;
    bool fits = true;  // the console window can show the whole page
    // The console takes virtual-terminal sequences: what it shows, as a terminal's.
    bool terminalMode = false;
    TerminalScreen terminal;
    std::string frame;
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
    runCleanupSteps();
    restoreConsole();
    return FALSE;
}

// The page's size for the program's screen buffer and its window where the console allows
// it, and whether the console can show it all: a window smaller than the page (or a screen
// too small for such a window) cannot.
// Whether the console shows the whole page now, found out without changing anything.
void measureFit(Console& c) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const COORD largest = GetLargestConsoleWindowSize(c.screen);
    c.fits = GetConsoleScreenBufferInfo(c.screen, &info) != 0 && largest.X >= 80 &&
             largest.Y >= 25 && info.srWindow.Right - info.srWindow.Left + 1 >= 80 &&
             info.srWindow.Bottom - info.srWindow.Top + 1 >= 25;
}

// Whether the console's window could hold the page, were it set to.
bool mayFit(const Console& c) {
    const COORD largest = GetLargestConsoleWindowSize(c.screen);
    return largest.X >= 80 && largest.Y >= 25;
}

void fitPage(Console& c) {
    const SMALL_RECT window{0, 0, 79, 24};
    // The window first, so that it is never larger than the buffer.
    SetConsoleWindowInfo(c.screen, TRUE, &window);
    SetConsoleScreenBufferSize(c.screen, COORD{80, 25});
    SetConsoleWindowInfo(c.screen, TRUE, &window);
    measureFit(c);
}

// Frames as a terminal's where the console takes them: no wrap at the line's end and a line
// feed that only moves down, as the frame writer expects of a terminal. wine's console takes
// them too, but places long runs of text on the wrong rows: there the console calls serve.
bool takesTerminalSequences(HANDLE screen) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr) return false;
    DWORD mode = 0;
    return SetConsoleMode(screen, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                      DISABLE_NEWLINE_AUTO_RETURN) != 0 &&
           GetConsoleMode(screen, &mode) != 0 && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

[[noreturn]] void noConsole() {
    std::fprintf(stderr, "%s: no console to run in\n", programName());
    std::exit(1);
}

HANDLE openConsole(const wchar_t* name, DWORD access) {
    return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// The size the core is told: the page's where the console shows it all, else what it can show.
// A console one row short gets the notice: a window scrolled to the buffer's lower rows, which
// would hide the first, is not shown so by every console (wine's shows its top rows whatever
// the window's place).
ScreenSize sizeOf(const Console& c) {
    if (c.fits) return {80, 25, false};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(c.screen, &info);
    const COORD largest = GetLargestConsoleWindowSize(c.screen);
    return {std::min<int>(info.srWindow.Right - info.srWindow.Left + 1, largest.X),
            std::min<int>(info.srWindow.Bottom - info.srWindow.Top + 1, largest.Y), false};
}

void ownConsole() {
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
    DWORD processes[2];
    con.alone = GetConsoleProcessList(processes, 2) == 1;
    fitPage(con);
    con.terminalMode = takesTerminalSequences(con.screen);
    resetScreen(con.terminal, 80, 25);
    opened = true;
    SetConsoleCtrlHandler(onControl, TRUE);
    SetConsoleActiveScreenBuffer(con.screen);
    // Keys as they are typed (no line editing, no echo, no Ctrl+C processing), the mouse and
    // the window's size reported, and quick edit off, so that the mouse scrolls the viewer
    // instead of selecting text.
    SetConsoleMode(con.input, ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
}

// The frame a terminal would get, as one console write.
void presentAsTerminal(Console& c, const Frame& frame) {
    FrameOptions options;
    options.repeat = false;  // not every console that takes the sequences repeats
    options.codePage = adapterCodePage;
    c.frame.clear();
    encodeFrame(c.terminal, frame, options, c.frame);
    if (c.frame.empty()) return;
    const std::wstring text = wideOf(c.frame);
    DWORD written = 0;
    WriteConsoleW(c.screen, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The console moves the rows itself; the rows a shift opens come with the frame's rows. For
// shifts up only: wine's console (8.0) moves its buffer down as Windows documents (a probe that
// reads it back with ReadConsoleOutputW finds every row right), but shows that move in its
// terminal two rows too high, the status bar's rows with it. A shift down is written as rows.
void scrollRows(const Console& c, const RowShift& shift) {
    const SMALL_RECT rows{0, static_cast<SHORT>(shift.top - 1), 79,
                          static_cast<SHORT>(shift.bottom - 1)};
    const COORD to{0, static_cast<SHORT>(shift.top - 1 + shift.delta)};
    CHAR_INFO fill{};
    fill.Char.UnicodeChar = L' ';
    ScrollConsoleScreenBufferW(c.screen, &rows, &rows, to, &fill);
}

// Writes cells first..last of rows top..bottom in one call: a console write costs far more
// than the cells it carries.
void writeCells(const Console& c, const uint8_t* page, int top, int bottom, int first, int last) {
    const int width = last - first + 1, height = bottom - top + 1;
    std::array<ConsoleCell, pageCells> cells;
    for (int row = top; row <= bottom; ++row)
        pageToConsoleCells(page + 160 * row + 2 * first, width,
                           cells.data() + static_cast<size_t>(width * (row - top)),
                           adapterCodePage);
    SMALL_RECT rect{static_cast<SHORT>(first), static_cast<SHORT>(top), static_cast<SHORT>(last),
                    static_cast<SHORT>(bottom)};
    WriteConsoleOutputW(c.screen, reinterpret_cast<const CHAR_INFO*>(cells.data()),
                        COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                        &rect);
}

// Each run of changed rows in one write: a row alone from its first change to its last, more
// rows whole; the rows written already are left out.
void writeChangedRows(const Console& c, const Frame& frame, uint32_t written) {
    const uint32_t changed = frame.changedRows & ~written;
    for (int top = 0; top < 25; ++top) {
        if ((changed & (uint32_t{1} << top)) == 0) continue;
        int bottom = top;
        while (bottom + 1 < 25 && (changed & (uint32_t{1} << (bottom + 1))) != 0) ++bottom;
        int first = 0, last = 79;
        const uint8_t* before = frame.before[static_cast<size_t>(top)];
        if (top == bottom && before != nullptr) {
            const uint8_t* want = frame.page + 160 * top;
            while (first < 80 && std::memcmp(want + 2 * first, before + 2 * first, 2) == 0) ++first;
            while (last > first && std::memcmp(want + 2 * last, before + 2 * last, 2) == 0) --last;
        }
        if (first < 80) writeCells(c, frame.page, top, bottom, first, last);
        top = bottom;
    }
}

// The console may have another size: set to the page's where it can hold it, and drawn whole
// where that changed anything. Setting its size raises the event this answers (wine's console
// raises it even where nothing changes), so it is set only where the page may now fit: a
// console that stays too small is looked at, not set again and again.
void refit(Console& c, Arrived& arrived) {
    const ScreenSize before = sizeOf(c);
    const bool fitted = c.fits;
    measureFit(c);
    if (!c.fits && mayFit(c)) fitPage(c);
    const ScreenSize now = sizeOf(c);
    if (c.fits == fitted && now.cols == before.cols && now.rows == before.rows) return;
    resetScreen(c.terminal, 80, 25);
    arrived.resized = true;
    arrived.size = now;
}

void take(const INPUT_RECORD& record, Arrived& arrived) {
    if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        arrived.keys += keyBytes(
            {key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode, key.wVirtualScanCode,
             static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState},
            adapterCodePage);
    } else if (record.EventType == MOUSE_EVENT) {
        const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
        arrived.motion += verticalMotion(
            con.mouse, {mouse.dwMousePosition.Y, mouse.dwButtonState, mouse.dwEventFlags});
    } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        refit(con, arrived);
    }
}

}  // namespace

ScreenSize openScreen() {
    ownConsole();
    return sizeOf(con);
}

void presentFrame(const Frame& frame) {
    Console& c = con;
    if (frame.repaint) resetScreen(c.terminal, 80, 25);
    if (c.terminalMode) {
        presentAsTerminal(c, frame);
        return;
    }
    uint32_t rewritten = 0;
    for (const RowShift& shift : frame.shifts) {
        if (shift.delta < 0) {
            scrollRows(c, shift);
            continue;
        }
        writeCells(c, frame.page, shift.top - 1, shift.bottom - 1, 0, 79);
        for (int row = shift.top - 1; row < shift.bottom; ++row) rewritten |= uint32_t{1} << row;
    }
    writeChangedRows(c, frame, rewritten);
    // A hidden cursor stands where the program put it too, where a screen reader reads.
    if (frame.repaint || frame.cursor.col != frame.cursorBefore.col ||
        frame.cursor.row != frame.cursorBefore.row)
        SetConsoleCursorPosition(c.screen, COORD{static_cast<SHORT>(frame.cursor.col - 1),
                                                 static_cast<SHORT>(frame.cursor.row - 1)});
    if (frame.repaint || frame.cursor.visible != frame.cursorBefore.visible) {
        const CONSOLE_CURSOR_INFO cursor{25, frame.cursor.visible ? TRUE : FALSE};
        SetConsoleCursorInfo(c.screen, &cursor);
    }
}

// The notice in place of the page, in the console's default colours, as long as the window is
// too small; the page is drawn again whole afterwards.
void presentSizeNotice(const std::vector<std::string>& lines) {
    Console& c = con;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(c.screen, &info);
    DWORD written = 0;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    FillConsoleOutputCharacterW(c.screen, L' ', cells, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(c.screen, c.originalAttributes, cells, COORD{0, 0}, &written);
    for (size_t row = 0; row < lines.size(); ++row) {
        const std::wstring line = wideOf(lines[row]);
        WriteConsoleOutputCharacterW(c.screen, line.data(), static_cast<DWORD>(line.size()),
                                     COORD{0, static_cast<SHORT>(row)}, &written);
    }
    const CONSOLE_CURSOR_INFO hidden{25, FALSE};
    SetConsoleCursorInfo(c.screen, &hidden);
}

// How often a console too small for the page is looked at again: not every console tells of
// its new size (wine's in a terminal does not), and the page must come back once it fits.
constexpr int64_t sizeLookMs = 250;

Arrived waitForInput(int64_t deadlineMs, Watched) {
    Console& c = con;
    const HANDLE handles[] = {c.input, c.wake};
    int64_t left = deadlineMs == waitForever ? -1 : std::max<int64_t>(0, deadlineMs - clockMs());
    if (!c.fits) left = left < 0 ? sizeLookMs : std::min(left, sizeLookMs);
    const DWORD timeout =
        left < 0 ? INFINITE : static_cast<DWORD>(std::min<int64_t>(left, 1 << 30));
    // The console is gone (its window closed, its handles broken): nothing can be shown or read.
    if (WaitForMultipleObjects(2, handles, FALSE, timeout) == WAIT_FAILED) endScreenLost();
    Arrived arrived;
    for (; ctrlCPending > 0; --ctrlCPending) arrived.keys += '\x03';
    for (;;) {
        DWORD waiting = 0;
        if (GetNumberOfConsoleInputEvents(c.input, &waiting) == 0) endScreenLost();
        if (waiting == 0) break;
        INPUT_RECORD records[64];
        DWORD read = 0;
        if (ReadConsoleInputW(c.input, records, std::min<DWORD>(waiting, 64), &read) == 0)
            endScreenLost();
        for (DWORD i = 0; i < read; ++i) take(records[i], arrived);
    }
    if (!c.fits && !arrived.resized) refit(c, arrived);
    return arrived;
}

int64_t clockMs() {
    return static_cast<int64_t>(GetTickCount64());
}

void announce(const char*, bool) {}

void soundBell() {
    MessageBeep(0xFFFFFFFF);
}

bool standardOutputIsScreen() {
    return con.stdoutIsConsole;
}

void writeToStandardOutput(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)),
              &written, nullptr);
}

// Started from Explorer, the program has a console of its own, which closes with it: what it
// leaves there (the farewell, an error) stays readable until a key. Keys typed before do not
// count.
void keepReadableUntilAKey() {
    const wchar_t line[] = L"Press any key to close this window.";
    DWORD written = 0;
    WriteConsoleW(con.original, line, static_cast<DWORD>(std::wcslen(line)), &written, nullptr);
    SetConsoleMode(con.input, ENABLE_EXTENDED_FLAGS);
    FlushConsoleInputBuffer(con.input);
    ctrlCPending = 0;
    const HANDLE handles[] = {con.input, con.wake};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
        INPUT_RECORD record{};
        DWORD read = 0;
        if (ReadConsoleInputW(con.input, &record, 1, &read) == 0) break;
        if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0)
            break;
    }
    SetConsoleMode(con.input, con.inputMode);
}

void giveScreenBack() {
    restoreConsole();
}

// The console keeps what the program said last: the farewell or an error message.
void leaveFinalText(const std::vector<FinalRow>& rows) {
    for (const FinalRow& row : rows) {
        for (size_t col = 0; col < row.glyphs.size();) {
            size_t end = col;
            std::wstring run;
            while (end < row.glyphs.size() && row.attributes[end] == row.attributes[col])
                run += static_cast<wchar_t>(glyphOf(adapterCodePage, row.glyphs[end++]));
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
    if (con.alone) keepReadableUntilAKey();
}

// The console's Ctrl+C comes as a key and as an event, whose thread may still run: ended at
// once, the process keeps its status (under wine an exit that waits for that thread loses it
// half the time).
void exitProcess(int status, Ending ending) {
    if (ending == Ending::normal) std::exit(status);
    const UINT code = ending == Ending::interrupted ? STATUS_CONTROL_C_EXIT : 1;
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);
}

// The reader finds the file in the folder the viewer was started in.
void handOverFile(const char*) {}

bool pointerReports() {
    return GetSystemMetrics(SM_MOUSEPRESENT) != 0;
}

// The console moves the pointer by character cells; there is no sensitivity to set.
void setDriverSensitivity(int16_t, int16_t) {}
