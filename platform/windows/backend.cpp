// The Windows console back-end: the page in a console screen buffer of its own, the keys and
// the mouse from the console's input records, under the core's rules (platform/core/core.h);
// the printer through winspool, loaded only when the reader prints. A console that takes
// virtual-terminal sequences (Windows 10 1809 on, Windows Terminal) is sent the frames a
// terminal gets, in the adapter's exact colours and with blink; another is written cell by
// cell in its own sixteen colours.

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/cleanup.h"
#include "platform/codepage437.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/finaltext.h"
#include "platform/programname.h"
#include "platform/sizenotice.h"
#include "platform/terminal/framewriter.h"
#include "platform/windows/consolecodec.h"
#include "platform/windows/utf16.h"

static_assert(sizeof(CHAR_INFO) == sizeof(ConsoleCell), "a ConsoleCell is a CHAR_INFO");

namespace {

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
    MouseTracker mouse;
    // The only program on its console, as one started from Explorer is: the console closes
    // with it.
    bool alone = false;
    bool fits = true;          // the console window can show the whole page
    bool noticeShown = false;  // it shows the size notice instead
    // The console takes virtual-terminal sequences: what it shows, as a terminal's.
    bool terminalMode = false;
    TerminalScreen terminal;
    std::vector<RowShift> shifts;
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
void fitPage(Console& c) {
    const SMALL_RECT window{0, 0, 79, 24};
    // The window first, so that it is never larger than the buffer.
    SetConsoleWindowInfo(c.screen, TRUE, &window);
    SetConsoleScreenBufferSize(c.screen, COORD{80, 25});
    SetConsoleWindowInfo(c.screen, TRUE, &window);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const COORD largest = GetLargestConsoleWindowSize(c.screen);
    c.fits = GetConsoleScreenBufferInfo(c.screen, &info) != 0 && largest.X >= 80 &&
             largest.Y >= 25 && info.srWindow.Right - info.srWindow.Left + 1 >= 80 &&
             info.srWindow.Bottom - info.srWindow.Top + 1 >= 25;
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
    return con;
}

// The notice in place of the page, in the console's default colours, as long as the window is
// too small; the page is drawn again whole afterwards.
void showSizeNotice(Console& c) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(c.screen, &info);
    DWORD written = 0;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    FillConsoleOutputCharacterW(c.screen, L' ', cells, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(c.screen, c.originalAttributes, cells, COORD{0, 0}, &written);
    const int cols = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const COORD largest = GetLargestConsoleWindowSize(c.screen);
    const std::array<std::string, 2> lines = sizeNoticeLines(
        programName(), std::min<int>(cols, largest.X), std::min<int>(rows, largest.Y));
    for (size_t row = 0; row < lines.size(); ++row) {
        const std::wstring line = wideOf(lines[row]);
        WriteConsoleOutputCharacterW(c.screen, line.data(), static_cast<DWORD>(line.size()),
                                     COORD{0, static_cast<SHORT>(row)}, &written);
    }
    const CONSOLE_CURSOR_INFO hidden{25, FALSE};
    SetConsoleCursorInfo(c.screen, &hidden);
    c.noticeShown = true;
    c.shownKnown = false;
    c.cursorCol = c.cursorRow = c.cursorVisible = -1;
    resetScreen(c.terminal, 80, 25);
    c.shifts.clear();
}

// The frame a terminal would get, as one console write.
void presentAsTerminal(Console& c) {
    const PageView view{textPage, ::console.cursorCol, ::console.cursorRow,
                        ::console.cursorShape == CursorShape::normal};
    FrameOptions options;
    options.repeat = false;  // not every console that takes the sequences repeats
    c.frame.clear();
    encodeFrame(c.terminal, view, c.shifts, options, c.frame);
    c.shifts.clear();
    c.shownKnown = true;
    if (c.frame.empty()) return;
    const std::wstring text = wideOf(c.frame);
    DWORD written = 0;
    WriteConsoleW(c.screen, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The rows that changed since the last frame, written in one call as the band from the first
// of them to the last: a console write costs far more than the cells it carries.
void present() {
    Console& c = ownConsole();
    if (!c.fits) {
        if (!c.noticeShown) showSizeNotice(c);
        return;
    }
    c.noticeShown = false;
    if (c.terminalMode) {
        presentAsTerminal(c);
        return;
    }
    std::array<ConsoleCell, pageCells> cells;
    pageToConsoleCells(textPage, cells.data());
    int first = 25, last = -1;
    for (int row = 0; row < 25; ++row) {
        const auto at = cells.begin() + row * 80;
        if (c.shownKnown && std::equal(at, at + 80, c.shown.begin() + row * 80)) continue;
        first = std::min(first, row);
        last = row;
    }
    if (last >= 0) {
        SMALL_RECT rect{0, static_cast<SHORT>(first), 79, static_cast<SHORT>(last)};
        WriteConsoleOutputW(c.screen, reinterpret_cast<const CHAR_INFO*>(&cells[first * 80]),
                            COORD{80, static_cast<SHORT>(last - first + 1)}, COORD{0, 0}, &rect);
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
}

// A Ctrl+C while the size notice is shown: the way out it offers, as the console's own
// interrupt would end the program. The console's Ctrl+C comes as a key and as an event, whose
// thread may still run: ended at once, the process keeps its status (under wine an exit that
// waits for that thread loses it half the time).
[[noreturn]] void endByCtrlC() {
    runCleanupSteps();
    restoreConsole();
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

void takeKeysOrCtrlC(const std::string& keys) {
    if (con.noticeShown && keys.find('\x03') != std::string::npos) endByCtrlC();
    takeKeys(keys);
}

void take(const INPUT_RECORD& record) {
    if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        takeKeysOrCtrlC(keyBytes(
            {key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode, key.wVirtualScanCode,
             static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState}));
    } else if (record.EventType == MOUSE_EVENT) {
        const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
        const int rows = verticalMotion(
            con.mouse, {mouse.dwMousePosition.Y, mouse.dwButtonState, mouse.dwEventFlags});
        if (rows != 0) takeMotion(rows);
    } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        // The console changed its size: the page's size again, and the page drawn whole.
        fitPage(con);
        con.shownKnown = false;
        resetScreen(con.terminal, 80, 25);
        con.shifts.clear();
        if (con.fits) con.noticeShown = false;
    }
}

// The console is gone (its window closed, its handles broken): nothing can be shown or read.
[[noreturn]] void consoleLost() {
    runCleanupSteps();
    restoreConsole();
    ExitProcess(1);
}

// winspool, loaded when the reader first prints: a console program that imports it takes
// twice as long to start.
struct Spooler {
    HMODULE module = nullptr;
    decltype(&::GetDefaultPrinterW) getDefaultPrinter = nullptr;
    decltype(&::OpenPrinterW) openPrinter = nullptr;
    decltype(&::ClosePrinter) closePrinter = nullptr;
    decltype(&::StartDocPrinterW) startDoc = nullptr;
    decltype(&::StartPagePrinter) startPage = nullptr;
    decltype(&::WritePrinter) write = nullptr;
    decltype(&::EndPagePrinter) endPage = nullptr;
    decltype(&::EndDocPrinter) endDoc = nullptr;
    decltype(&::AbortPrinter) abort = nullptr;
};

template <typename Function>
bool load(HMODULE module, const char* name, Function& into) {
    into = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return into != nullptr;
}

const Spooler* spooler() {
    static Spooler loaded;
    static bool tried = false;
    if (!tried) {
        tried = true;
        loaded.module = LoadLibraryW(L"winspool.drv");
        const HMODULE m = loaded.module;
        if (m == nullptr || !load(m, "GetDefaultPrinterW", loaded.getDefaultPrinter) ||
            !load(m, "OpenPrinterW", loaded.openPrinter) ||
            !load(m, "ClosePrinter", loaded.closePrinter) ||
            !load(m, "StartDocPrinterW", loaded.startDoc) ||
            !load(m, "StartPagePrinter", loaded.startPage) ||
            !load(m, "WritePrinter", loaded.write) || !load(m, "EndPagePrinter", loaded.endPage) ||
            !load(m, "EndDocPrinter", loaded.endDoc) || !load(m, "AbortPrinter", loaded.abort))
            loaded.module = nullptr;
    }
    return loaded.module != nullptr ? &loaded : nullptr;
}

struct PrintJob {
    HANDLE printer = nullptr;
    bool shown = false;
};
PrintJob job;

void closePrinter() {
    if (job.printer != nullptr) spooler()->closePrinter(job.printer);
    job.printer = nullptr;
}

// The default printer's name, or empty when there is none.
std::wstring defaultPrinter(const Spooler& s) {
    DWORD size = 0;
    s.getDefaultPrinter(nullptr, &size);
    if (size == 0) return L"";
    std::wstring name(size, L'\0');
    if (s.getDefaultPrinter(name.data(), &size) == 0) return L"";
    name.resize(size > 0 ? size - 1 : 0);
    return name;
}

}  // namespace

void presentChanges() {
    present();
}

bool waitForInput(int64_t deadlineMs, Watched) {
    Console& c = ownConsole();
    const HANDLE handles[] = {c.input, c.wake};
    const int64_t left =
        deadlineMs == waitForever ? -1 : std::max<int64_t>(0, deadlineMs - clockMs());
    const DWORD timeout =
        left < 0 ? INFINITE : static_cast<DWORD>(std::min<int64_t>(left, 1 << 30));
    if (WaitForMultipleObjects(2, handles, FALSE, timeout) == WAIT_FAILED) consoleLost();
    for (; ctrlCPending > 0; --ctrlCPending) takeKeysOrCtrlC("\x03");
    for (;;) {
        DWORD waiting = 0;
        if (GetNumberOfConsoleInputEvents(c.input, &waiting) == 0) consoleLost();
        if (waiting == 0) break;
        INPUT_RECORD records[64];
        DWORD read = 0;
        if (ReadConsoleInputW(c.input, records, std::min<DWORD>(waiting, 64), &read) == 0)
            consoleLost();
        for (DWORD i = 0; i < read; ++i) take(records[i]);
    }
    if (!c.shownKnown) present();
    return false;
}

int64_t clockMs() {
    return static_cast<int64_t>(GetTickCount64());
}

void ringBell() {
    presentNow();
    MessageBeep(0xFFFFFFFF);
}

void writeStandardOutput(const char* text) {
    Console& c = ownConsole();
    if (c.stdoutIsConsole) {
        consolePrint(text);
        presentNow();
    } else {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)),
                  &written, nullptr);
    }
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

void endProgram(int status) {
    runCleanupSteps();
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
        if (con.alone) keepReadableUntilAKey();
    }
    std::exit(status);
}

// A console taking a terminal's frames is told of a scroll as a terminal is; for another the
// console's own line scroll is not worth its keep: only changed rows are written anyway.
void noteRowShift(int16_t top, int16_t bottom, int16_t delta) {
    if (opened && con.terminalMode) con.shifts.push_back({top, bottom, delta});
}

// The reader finds the file in the folder the viewer was started in.
void handOverFile(const char*) {}

bool mouseDriverPresent() {
    ownConsole();
    return GetSystemMetrics(SM_MOUSEPRESENT) != 0;
}

// The console moves the pointer by character cells; there is no sensitivity to set.
void setDriverSensitivity(int16_t, int16_t) {}

uint8_t printerStatus() {
    const Spooler* s = spooler();
    const std::wstring name = s != nullptr ? defaultPrinter(*s) : L"";
    if (name.empty()) return printerTimeOut;
    HANDLE printer = nullptr;
    if (s->openPrinter(const_cast<wchar_t*>(name.c_str()), &printer, nullptr) == 0)
        return printerIoError;
    s->closePrinter(printer);
    return printerReadyStatus;
}

// The document goes to the default printer as it is: RAW, the bytes the program writes.
uint8_t initialisePrinter() {
    const Spooler* s = spooler();
    const std::wstring name = s != nullptr ? defaultPrinter(*s) : L"";
    job = PrintJob{};
    if (name.empty() ||
        s->openPrinter(const_cast<wchar_t*>(name.c_str()), &job.printer, nullptr) == 0)
        return printerIoError;
    // The job named as the viewer is.
    wchar_t jobName[MAX_PATH] = L"docviewer";
    MultiByteToWideChar(CP_UTF8, 0, programName(), -1, jobName, MAX_PATH);
    DOC_INFO_1W document{jobName, nullptr, const_cast<wchar_t*>(L"RAW")};
    if (s->startDoc(job.printer, 1, reinterpret_cast<BYTE*>(&document)) == 0 ||
        s->startPage(job.printer) == 0) {
        closePrinter();
        return printerIoError;
    }
    return printerReadyStatus;
}

bool writeToPrinter(const char* bytes, size_t length) {
    // The notice is on screen before the first byte goes out.
    if (!job.shown) presentNow();
    job.shown = true;
    DWORD written = 0;
    return job.printer != nullptr &&
           spooler()->write(job.printer, const_cast<char*>(bytes), static_cast<DWORD>(length),
                            &written) != 0 &&
           written == length;
}

// The spooler takes the job at once; a Ctrl+X typed before it has it still cancels it.
PrintEnd finishPrinting() {
    if (job.printer == nullptr) return PrintEnd::failed;
    waitForInput(clockMs());
    const Spooler& s = *spooler();
    if (takeWaitingKey(ctrlX)) {
        s.abort(job.printer);
        closePrinter();
        return PrintEnd::cancelled;
    }
    const bool printed = s.endPage(job.printer) != 0 && s.endDoc(job.printer) != 0;
    closePrinter();
    return printed ? PrintEnd::printed : PrintEnd::failed;
}
