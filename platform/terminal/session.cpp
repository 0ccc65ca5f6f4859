#include "platform/terminal/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cleanup.h"
#include "platform/endingsignals.h"
#include "platform/posixio.h"
#include "platform/programname.h"

namespace {

// Every terminal mode the program sets, with its undo: the bytes that enter the program's
// screen, that give the terminal back and that take it again after a stop are all made from
// this one list, so that none of them can forget a mode.
// The modes set only where the terminal has them: mouse reporting, and the keyboard protocol.
enum class Reported : uint8_t { always, mouse, keys };
struct TerminalMode {
    const char* set;    // what entering sends ("" for a mode only frames set)
    const char* reset;  // what giving back sends
    Reported when;
};
constexpr TerminalMode terminalModes[] = {
    {"\x1b[?1049h", "\x1b[?1049l",
     Reported::always},                          // the alternate screen: the shell's comes back
    {"\x1b[?7l", "\x1b[?7h", Reported::always},  // no autowrap: the last column moves nothing
    {"\x1b[?2004h", "\x1b[?2004l", Reported::always},  // bracketed paste: a paste is not typing
    {"\x1b[0m\x1b[2J", "\x1b[0m", Reported::always},   // colours, which every frame sets
    {"", "\x1b[r", Reported::always},                  // the scroll region of a frame's row shift
    {"", "\x1b[?2026l", Reported::always},             // synchronized output, in a frame cut short
    {"", "\x1b[?25h", Reported::always},               // the cursor, which frames hide
    {"\x1b[?1000h", "\x1b[?1000l", Reported::mouse},   // mouse buttons,
    {"\x1b[?1002h", "\x1b[?1002l", Reported::mouse},   // dragging,
    {"\x1b[?1003h", "\x1b[?1003l", Reported::mouse},   // any motion,
    {"\x1b[?1006h", "\x1b[?1006l", Reported::mouse},   // reported in SGR form
    // Keys as reports that tell the Esc key from the start of a sequence, pushed on the
    // terminal's stack of keyboard modes and popped again.
    {"\x1b[>1u", "\x1b[<u", Reported::keys},
};

struct Bytes {
    char text[192];
    size_t length = 0;
    void add(const char* more) { add(more, std::strlen(more)); }
    void add(const char* more, size_t n) {
        if (length + n <= sizeof text) std::memcpy(text + length, more, n), length += n;
    }
};

// The bytes that take the terminal again after a stop, and those that give it back.
struct ModeBytes {
    Bytes resume, restore;
};

// All that a signal handler may touch, in one place; written before the handlers exist, or
// the mode bytes as a new copy beside the one in use, published by one atomic store.
struct HandlerState {
    int inFd = -1, outFd = -1;
    int wakePipe[2] = {-1, -1};
    termios saved{}, raw{};
    std::array<ModeBytes, 2> modeBytes;
    std::atomic<uint8_t> modeBytesInUse{0};
    bool mouse = false, keys = false;  // the reported modes set
    // The window-size request that asks for the page's size, and the one that gives the
    // terminal's own back; empty where the terminal was large enough. Parts of resume and
    // restore, which the handlers read; these only the main flow does.
    Bytes sizeAsked, sizeBack;
    std::atomic<bool> opened{false}, restored{false};
    volatile sig_atomic_t redrawPending = 0;
    volatile sig_atomic_t resumeOwed = 0;  // a take-back's modes were cut short
};
HandlerState state;
Session session;  // what openSession found

const ModeBytes& modeBytes() {
    return state.modeBytes[state.modeBytesInUse.load(std::memory_order_acquire)];
}

// The ending signals and the stop, which every handler blocks while it runs.
sigset_t handlerMask() {
    sigset_t mask;
    sigemptyset(&mask);
    forEachEndingSignal([&mask](int each) { sigaddset(&mask, each); });
    sigaddset(&mask, SIGTSTP);
    return mask;
}

// How long the way out waits for a terminal to take its bytes: a terminal that has stopped
// reading must not make the program unkillable.
constexpr int givingBackMs = 200;

// Writes within givingBackMs, whatever the terminal does; only what a signal handler may.
// Whether it all went out.
bool writeBounded(const char* bytes, size_t length) {
    const int flags = fcntl(state.outFd, F_GETFL);
    if (flags < 0) return false;
    fcntl(state.outFd, F_SETFL, flags | O_NONBLOCK);
    for (int waited = 0; length > 0 && waited < givingBackMs;) {
        const ssize_t n = write(state.outFd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd out{state.outFd, POLLOUT, 0};
            poll(&out, 1, 20);
            waited += 20;
        } else {
            break;
        }
    }
    // The descriptor is shared with the shell, which expects it as it was.
    fcntl(state.outFd, F_SETFL, flags);
    return length == 0;
}

void giveBack() {
    // Output stopped from outside (Ctrl+S before raw mode, another process) would hold the
    // restore bytes back for good.
    tcflow(state.outFd, TCOON);
    writeBounded(modeBytes().restore.text, modeBytes().restore.length);
    // At once, not after the output drains: a terminal that stopped reading never drains.
    tcsetattr(state.inFd, TCSANOW, &state.saved);
}

void wake() {
    [[maybe_unused]] const ssize_t n = write(state.wakePipe[1], "w", 1);
}

// Every handler runs with the ending signals blocked: a second one that comes while the
// first gives the terminal back waits until that is done.
// Installs the handler, in one call: whether the signal was ignored before, in which case it
// is ignored again.
bool handle(int signal, const struct sigaction& action) {
    struct sigaction before {};
    sigaction(signal, &action, &before);
    if (before.sa_handler != SIG_IGN) return false;
    sigaction(signal, &before, nullptr);
    return true;
}

bool handle(int signal, void (*handler)(int), int flags) {
    static const sigset_t mask = handlerMask();
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    action.sa_mask = mask;
    return handle(signal, action);
}

void onEndingSignal(int signal, siginfo_t* info, void*) {
    if (fromFileSizeLimit(signal, info)) return;
    runCleanupSteps();
    restoreTerminal();
    // The signal ends the process as it would have: once this handler returns, it comes
    // again, unblocked, to its default.
    struct sigaction fallBack {};
    fallBack.sa_handler = SIG_DFL;
    sigemptyset(&fallBack.sa_mask);
    sigaction(signal, &fallBack, nullptr);
    raise(signal);
}

void onResize(int) {
    const int saved = errno;
    state.redrawPending = 1;
    wake();
    errno = saved;
}

// The terminal taken again after a stop of any kind, and the page redrawn whole, since
// nobody knows what the terminal shows now. Within the bound, as the way out: the handler
// holds back every ending signal while it runs, so a terminal that stopped reading must not
// keep it here. What did not go out goes with the redraw, outside the handler.
void takeBack() {
    if (state.restored) return;
    tcsetattr(state.inFd, TCSANOW, &state.raw);
    if (!writeBounded(modeBytes().resume.text, modeBytes().resume.length)) state.resumeOwed = 1;
    state.redrawPending = 1;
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
    if (!state.restored) giveBack();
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

// A signal the caller chose to ignore (nohup) stays ignored; a lost terminal still ends the
// program through its failing reads. The handlers go in before the terminal changes, so no
// signal finds it changed without one.
void installSignalHandlers() {
    struct sigaction ending {};
    ending.sa_sigaction = onEndingSignal;
    ending.sa_flags = SA_SIGINFO;
    ending.sa_mask = handlerMask();
    forEachEndingSignal([&ending](int signal) { handle(signal, ending); });
    handle(SIGTSTP, onStop, SA_RESTART);
    handle(SIGWINCH, onResize, SA_RESTART);
    handle(SIGCONT, onContinue, SA_RESTART);
    // A standard output that is a pipe nobody reads any more fails its writes; it must not end
    // the program with the terminal still raw.
    signal(SIGPIPE, SIG_IGN);
}

[[noreturn]] void noTerminal(const char* why) {
    std::fprintf(stderr, "%s: no terminal to run in (%s)\n", programName(), why);
    std::exit(1);
}

termios rawModeOf(termios mode) {
    // Keys arrive as they are typed: no break, parity or CR translation on input, and no flow
    // control, so that Ctrl+S and Ctrl+Q are keys.
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF);
    // Output goes out as written: a line feed only moves down, as the frames expect.
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // No echo, no line editing, and no signals from keys: Ctrl+C, Ctrl+Z and Ctrl+\ are keys.
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Eight-bit characters, for UTF-8.
    mode.c_cflag = (mode.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    // A read returns as soon as one byte is there.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

bool isSet(const TerminalMode& mode) {
    return mode.when == Reported::always || (mode.when == Reported::mouse && state.mouse) ||
           (mode.when == Reported::keys && state.keys);
}

// The bytes that take the terminal again after a stop, and those that give it back, for the
// modes set now. Mouse reporting is switched off on the way out whether it was on or not; the
// keyboard protocol's stack is popped only where it was pushed.
void setModeBytes() {
    // A handler never sees half of the new bytes: they are written where it does not look.
    const uint8_t unused = state.modeBytesInUse.load(std::memory_order_relaxed) ^ 1;
    ModeBytes& bytes = state.modeBytes[unused];
    bytes = ModeBytes{};
    for (const TerminalMode& mode : terminalModes)
        if (isSet(mode)) bytes.resume.add(mode.set);
    bytes.resume.add(state.sizeAsked.text, state.sizeAsked.length);
    for (size_t i = std::size(terminalModes); i-- > 0;)
        if (isSet(terminalModes[i]) || terminalModes[i].when == Reported::mouse)
            bytes.restore.add(terminalModes[i].reset);
    bytes.restore.add(state.sizeBack.text, state.sizeBack.length);
    state.modeBytesInUse.store(unused, std::memory_order_release);
}

// Sets the reported modes of the kind: the way out undoes them before the terminal has them.
void setReported(Reported kind) {
    (kind == Reported::mouse ? state.mouse : state.keys) = true;
    setModeBytes();
    Bytes set;
    for (const TerminalMode& mode : terminalModes)
        if (mode.when == kind) set.add(mode.set);
    writeAll(state.outFd, set.text, set.length);
}

}  // namespace

const Session& openSession() {
    session.stdoutIsTerminal = isatty(STDOUT_FILENO) != 0;
    // Standard input is a terminal where it has a terminal's modes.
    if (session.stdoutIsTerminal && tcgetattr(STDIN_FILENO, &state.saved) == 0) {
        state.inFd = STDIN_FILENO;
        state.outFd = STDOUT_FILENO;
    } else {
        state.inFd = state.outFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (state.inFd < 0) noTerminal(std::strerror(errno));
        if (tcgetattr(state.inFd, &state.saved) != 0) noTerminal(std::strerror(errno));
    }
    if (pipe(state.wakePipe) != 0) noTerminal(std::strerror(errno));
    for (const int end : state.wakePipe) {
        fcntl(end, F_SETFD, FD_CLOEXEC);
        fcntl(end, F_SETFL, O_NONBLOCK);
    }
    session.inFd = state.inFd;
    session.outFd = state.outFd;
    session.wakeFd = state.wakePipe[0];
    return session;
}

void takeTerminal() {
    state.raw = rawModeOf(state.saved);
    setModeBytes();
    // From here on every way out gives the terminal back.
    state.opened = true;
    installSignalHandlers();
    tcsetattr(state.inFd, TCSADRAIN, &state.raw);
    writeAll(state.outFd, modeBytes().resume.text, modeBytes().resume.length);
}

void enableMouseReporting() {
    setReported(Reported::mouse);
}

void disableMouseReporting() {
    state.mouse = false;
    setModeBytes();
    Bytes reset;
    for (size_t i = std::size(terminalModes); i-- > 0;)
        if (terminalModes[i].when == Reported::mouse) reset.add(terminalModes[i].reset);
    writeAll(state.outFd, reset.text, reset.length);
}

void enableKeyReports() {
    setReported(Reported::keys);
}

void askForSize(int cols, int rows, int ownCols, int ownRows) {
    const std::string ask = "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
    const std::string own =
        "\x1b[8;" + std::to_string(ownRows) + ";" + std::to_string(ownCols) + "t";
    // Only setModeBytes reads these; the handlers get them inside the bytes it publishes.
    state.sizeAsked = {};
    state.sizeAsked.add(ask.data(), ask.size());
    state.sizeBack = {};
    state.sizeBack.add(own.data(), own.size());
    setModeBytes();
    writeAll(state.outFd, ask.data(), ask.size());
}

void restoreTerminal() {
    if (!state.opened || state.restored.exchange(true)) return;
    giveBack();
}

void sendAtTheEnd(const char* bytes, size_t length) {
    writeBounded(bytes, length);
}

void drainWakePipe() {
    char drain[64];
    while (read(state.wakePipe[0], drain, sizeof drain) > 0) {
    }
}

bool redrawRequested() {
    const bool pending = state.redrawPending != 0;
    state.redrawPending = 0;
    // A resume whose modes a stalled terminal did not take gets them whole, before the redraw.
    if (pending && state.resumeOwed != 0 && !state.restored) {
        state.resumeOwed = 0;
        writeAll(state.outFd, modeBytes().resume.text, modeBytes().resume.length);
    }
    return pending;
}

void holdEndingSignals() {
    const sigset_t ending = handlerMask();
    sigprocmask(SIG_BLOCK, &ending, nullptr);
}
