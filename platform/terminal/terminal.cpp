// The terminal back-end: shows the text page in the terminal the program runs in and turns
// the terminal's input into PC key bytes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/codepage437.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/terminal/framewriter.h"
#include "platform/terminal/inputdecoder.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminalanswers.h"

namespace {

// Everything the terminal is given back on the way out, in one write that a signal handler
// can make: colours, scroll region, mouse and paste reporting, wrap, cursor, main screen.
constexpr char restoreBytes[] =
    "\x1b[0m\x1b[r\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?2004l\x1b[?7h\x1b[?25h"
    "\x1b[?1049l";
constexpr char enterBytes[] = "\x1b[?1049h\x1b[?7l\x1b[?2004h\x1b[0m\x1b[2J";
constexpr char mouseOnBytes[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";

constexpr int64_t framesApartMs = 16;      // a long job shows at most about 60 frames a second
constexpr int64_t detectionLimitMs = 250;  // how long a silent terminal holds up start-up

struct Terminal {
    int inFd = -1, outFd = -1;
    bool stdoutIsTerminal = false;
    termios saved{};
    TerminalScreen shown;
    FrameOptions options;
    InputDecoder decoder;
    std::deque<uint8_t> keys;
    int motion = 0;
    std::vector<TerminalReply> replies;
    std::vector<RowShift> shifts;
    int64_t lastFrameMs = 0;
    int wakePipe[2] = {-1, -1};
};

Terminal term;
bool opened = false;
std::atomic<bool> restored{false};
volatile sig_atomic_t resizePending = 0;

int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {  // a descriptor someone left non-blocking
            pollfd out{fd, POLLOUT, 0};
            if (poll(&out, 1, -1) >= 0) continue;
        }
        if (n < 0) return;  // a terminal that has gone away; its input side ends the run
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Writes in a way that a signal handler may.
void writeFromHandler(const char* p, size_t left) {
    while (left > 0) {
        const ssize_t n = write(term.outFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void giveBack() {
    // Output stopped from outside (Ctrl+S before raw mode, another process) would hold the
    // restore bytes back for good.
    tcflow(term.outFd, TCOON);
    writeFromHandler(restoreBytes, sizeof restoreBytes - 1);
    tcsetattr(term.inFd, TCSADRAIN, &term.saved);
}

// What taking the terminal again after a stop sends: the screen set up as at the start, and
// the mouse reporting once it is on.
char resumeBytes[128];
size_t resumeLength = 0;
termios rawMode{};

void setResumeBytes(std::string_view bytes) {
    resumeLength = std::min(bytes.size(), sizeof resumeBytes);
    std::memcpy(resumeBytes, bytes.data(), resumeLength);
}

// Safe in a signal handler, and does its work once however many ways out are taken.
void restoreTerminal() {
    if (!opened || restored.exchange(true)) return;
    giveBack();
}

void onFatalSignal(int signal) {
    removeUnfinishedFile();
    restoreTerminal();
    raise(signal);  // the handler was reset: the signal now ends the process as it would have
}

void wake() {
    [[maybe_unused]] const ssize_t n = write(term.wakePipe[1], "w", 1);
}

void onResize(int) {
    const int saved = errno;
    resizePending = 1;
    wake();
    errno = saved;
}

void onStop(int);

void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// The terminal taken again after a stop of any kind, and the page redrawn whole, since
// nobody knows what the terminal shows now.
void takeBack() {
    if (restored) return;
    tcsetattr(term.inFd, TCSADRAIN, &rawMode);
    writeFromHandler(resumeBytes, resumeLength);
    resizePending = 1;
    wake();
}

void onContinue(int) {
    const int saved = errno;
    takeBack();
    errno = saved;
}

// Stopped from outside (Ctrl+Z is only a key here): the terminal goes back to the shell while
// the program waits.
void onStop(int) {
    const int saved = errno;
    if (!restored) giveBack();
    handle(SIGTSTP, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Continued, or never stopped at all: a process group without a shell to come back to
    // ignores the stop.
    handle(SIGTSTP, onStop, SA_RESTART);
    takeBack();
    errno = saved;
}

void installSignalHandlers() {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                             SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGTSTP}) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        // A signal the caller chose to ignore (nohup) stays ignored; a lost terminal still
        // ends the program through its failing reads.
        if (before.sa_handler == SIG_IGN) continue;
        if (signal == SIGTSTP)
            handle(signal, onStop, SA_RESTART);
        else
            handle(signal, onFatalSignal, SA_RESETHAND);
    }
    handle(SIGWINCH, onResize, SA_RESTART);
    handle(SIGCONT, onContinue, SA_RESTART);
}

void readSize() {
    winsize size{};
    if (ioctl(term.outFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 25;
    }
    resetScreen(term.shown, size.ws_col, size.ws_row);
}

FrameOptions optionsFor(const char* termName) {
    FrameOptions options;
    const std::string name = termName != nullptr ? termName : "";
    // The Linux console has neither 24-bit colour nor REP.
    if (name == "linux") options.trueColor = options.repeat = false;
    return options;
}

[[noreturn]] void noTerminal(const char* why) {
    std::fprintf(stderr, "docviewer: no terminal to run in (%s)\n", why);
    std::exit(1);
}

void openTerminal() {
    term.stdoutIsTerminal = isatty(STDOUT_FILENO) != 0;
    if (isatty(STDIN_FILENO) != 0 && term.stdoutIsTerminal) {
        term.inFd = STDIN_FILENO;
        term.outFd = STDOUT_FILENO;
    } else {
        term.inFd = term.outFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (term.inFd < 0) noTerminal(std::strerror(errno));
    }
    if (tcgetattr(term.inFd, &term.saved) != 0) noTerminal(std::strerror(errno));
    if (pipe2(term.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) noTerminal(std::strerror(errno));
    // From here on every way out gives the terminal back.
    opened = true;
    installSignalHandlers();
    // A printer client that goes away must show as a failed job, not end the program.
    signal(SIGPIPE, SIG_IGN);

    rawMode = term.saved;
    rawMode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON | IXOFF);
    rawMode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    rawMode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    rawMode.c_cflag = (rawMode.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    rawMode.c_cc[VMIN] = 1;
    rawMode.c_cc[VTIME] = 0;
    setResumeBytes(enterBytes);
    tcsetattr(term.inFd, TCSADRAIN, &rawMode);

    term.options = optionsFor(std::getenv("TERM"));
    readSize();
    writeAll(term.outFd, enterBytes);
}

Terminal& terminal() {
    if (!opened) openTerminal();
    return term;
}

// The terminal hung up or its descriptor failed: nothing can be shown or read any more.
[[noreturn]] void terminalLost() {
    restoreTerminal();
    _exit(1);
}

void present() {
    Terminal& t = terminal();
    if (resizePending != 0) {
        resizePending = 0;
        readSize();
        t.shifts.clear();
    }
    std::string frame;
    if (!screenFitsPage(t.shown)) {
        if (!t.shown.noticeShown) frame = encodeSizeNotice(t.shown);
        t.shifts.clear();
    } else {
        const PageView view{textPage, console.cursorCol, console.cursorRow,
                            console.cursorShape == CursorShape::normal};
        frame = encodeFrame(t.shown, view, t.shifts, t.options);
        t.shifts.clear();
    }
    writeAll(t.outFd, frame);
    t.lastFrameMs = nowMs();
}

void presentIfDue() {
    if (nowMs() - terminal().lastFrameMs >= framesApartMs) present();
}

void takeDecoded(DecodedInput& decoded) {
    for (const char key : decoded.keys) term.keys.push_back(static_cast<uint8_t>(key));
    term.motion += decoded.verticalMotion;
    term.replies.insert(term.replies.end(), decoded.replies.begin(), decoded.replies.end());
}

// Waits at most timeoutMs (-1: without limit) for the terminal to say something, and takes
// in what it says; also for alsoFd, when it is not -1. Returns when input, a resize, alsoFd or
// the timeout came; true when alsoFd is readable or closed.
bool pumpInput(int timeoutMs, int alsoFd = -1) {
    Terminal& t = terminal();
    DecodedInput decoded;
    if (const auto deadline = inputDeadline(t.decoder)) {
        const int64_t left = *deadline - nowMs();
        if (timeoutMs < 0 || left < timeoutMs) timeoutMs = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fds[3] = {{t.inFd, POLLIN, 0}, {t.wakePipe[0], POLLIN, 0}, {alsoFd, POLLIN, 0}};
    const int ready = poll(fds, alsoFd >= 0 ? 3 : 2, timeoutMs);
    if (ready < 0 && errno != EINTR) terminalLost();
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
        char drain[64];
        while (read(t.wakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        char bytes[4096];
        const ssize_t n = read(t.inFd, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) terminalLost();
        if (n > 0)
            decodeInput(t.decoder, std::string_view(bytes, static_cast<size_t>(n)), nowMs(),
                        decoded);
    }
    expireInput(t.decoder, nowMs(), decoded);
    takeDecoded(decoded);
    if (resizePending != 0) present();
    return ready > 0 && alsoFd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool holdsText(uint16_t cell) {
    const auto glyph = static_cast<uint8_t>(cell);
    const int background = (cell >> 12) & 0x07;
    return (glyph != ' ' && glyph != 0 && glyph != 0xFF) || background != 0;
}

// The rows of the final page that hold text, in their colours, for the main screen.
std::string finalText() {
    int first = -1, last = -1;
    std::vector<int> lengths(25, 0);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            const uint8_t* cell = textPage + 2 * (row * 80 + col);
            if (holdsText(static_cast<uint16_t>(cell[0] | cell[1] << 8))) {
                lengths[static_cast<size_t>(row)] = col + 1;
                if (first < 0) first = row;
                last = row;
            }
        }
    std::string out;
    if (first < 0) return out;
    for (int row = first; row <= last; ++row) {
        int attribute = -1;
        for (int col = 0; col < lengths[static_cast<size_t>(row)]; ++col) {
            const uint8_t* cell = textPage + 2 * (row * 80 + col);
            if (cell[1] != attribute) {
                attribute = cell[1];
                out += attributeSgr(cell[1], term.options);
            }
            out += glyphUtf8(cell[0]);
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

}  // namespace

void presentPage() {
    present();
}

bool waitForTerminalOr(int fd, int timeoutMs) {
    return pumpInput(timeoutMs, fd);
}

bool takeWaitingKey(uint8_t key) {
    const auto found = std::find(term.keys.begin(), term.keys.end(), key);
    if (found == term.keys.end()) return false;
    term.keys.erase(found);
    return true;
}

void ringBell() {
    present();
    writeAll(terminal().outFd, "\a");
}

void writeStandardOutput(const char* text) {
    Terminal& t = terminal();
    if (t.stdoutIsTerminal) {
        consolePrint(text);
        present();
    } else {
        writeAll(STDOUT_FILENO, text);
    }
}

uint8_t readKeyByte() {
    present();
    while (term.keys.empty()) pumpInput(-1);
    const uint8_t key = term.keys.front();
    term.keys.pop_front();
    return key;
}

bool keyWaiting() {
    presentIfDue();
    if (term.keys.empty()) pumpInput(0);
    return !term.keys.empty();
}

void showProgress() {
    presentIfDue();
}

void delayMilliseconds(uint16_t ms) {
    present();
    const int64_t until = nowMs() + ms;
    for (int64_t left = ms; left > 0; left = until - nowMs()) pumpInput(static_cast<int>(left));
}

void endProgram(int status) {
    if (opened) {
        restoreTerminal();
        // The main screen keeps what the program said last: the farewell or an error message.
        writeAll(term.outFd, finalText());
    }
    std::exit(status);
}

void noteRowShift(int16_t top, int16_t bottom, int16_t delta) {
    terminal().shifts.push_back({top, bottom, delta});
}

// The program asks about the mouse once, at start-up: the one time to ask the terminal what
// it can do. The mode queries and the REP probe come first; the device-attributes reply after
// them, which every terminal of this century sends, says that nothing else is on its way.
bool mouseDriverPresent() {
    Terminal& t = terminal();
    present();
    t.replies.clear();
    std::string queries;
    int probeCol = 0;
    if (screenFitsPage(t.shown)) {
        const RepeatProbe probe = encodeRepeatProbe(t.shown, textPage, t.options);
        queries = probe.bytes;
        probeCol = probe.col;
    }
    queries += "\x1b[?1003$p\x1b[?1006$p\x1b[?2026$p\x1b[c";
    writeAll(t.outFd, queries);
    const int64_t until = nowMs() + detectionLimitMs;
    const auto answered = [&t] {
        for (const TerminalReply& reply : t.replies)
            if (reply.kind == TerminalReply::Kind::deviceAttributes) return true;
        return false;
    };
    for (int64_t left = detectionLimitMs; !answered() && left > 0; left = until - nowMs())
        pumpInput(static_cast<int>(left));
    const TerminalAnswers answers =
        readAnswers(t.replies, answered(), std::getenv("TERM"), probeCol);
    t.options.synchronized = answers.synchronizedOutput;
    t.options.repeat = t.options.repeat && answers.repeat;
    t.replies.clear();
    if (answers.mouse) {
        writeAll(t.outFd, mouseOnBytes);
        setResumeBytes(std::string(enterBytes) + mouseOnBytes);
    }
    present();
    return answers.mouse;
}

// A terminal has no sensitivity to set: the pointer moves by character cells.
void setDriverSensitivity(int16_t, int16_t) {}

int16_t readMotionCounter() {
    present();
    if (term.motion == 0 && term.keys.empty()) pumpInput(-1);
    const int motion = term.motion;
    term.motion = 0;
    return static_cast<int16_t>(motion);
}
