// The terminal back-end: shows the text page in the terminal the program runs in and turns
// the terminal's input into PC key bytes. The session holds the tty, the capabilities decide
// what a frame may use, the frame writer and the input decoder make and read the bytes; here
// they meet the program at its present points.

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/keyqueue.h"
#include "platform/posixio.h"
#include "platform/programname.h"
#include "platform/terminal/capabilities.h"
#include "platform/terminal/framewriter.h"
#include "platform/terminal/inputdecoder.h"
#include "platform/terminal/session.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr int64_t framesApartMs = 16;  // a long job shows at most about 60 frames a second
constexpr char ctrlC = 3;

struct Terminal {
    Session session;
    TerminalScreen shown;
    FrameOptions options;
    bool mouse = false;
    InputDecoder decoder;
    KeyQueue keys;
    int motion = 0;
    // Replies are kept only while the start-up queries wait for them: a late one is dropped.
    bool awaitingReplies = false;
    std::vector<TerminalReply> replies;
    std::vector<RowShift> shifts;
    bool redraw = false;
    int64_t lastFrameMs = 0;
};

Terminal term;
bool opened = false;

int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void send(std::string_view bytes) {
    writeAll(term.session.outFd, bytes.data(), bytes.size());
}

void readSize() {
    winsize size{};
    if (ioctl(term.session.outFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 25;
    }
    resetScreen(term.shown, size.ws_col, size.ws_row);
}

// The terminal's answer to a Ctrl+C while it is too small for the page: the way out that the
// size notice offers, as an interrupt would end the program.
[[noreturn]] void endByCtrlC() {
    restoreTerminal();
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    _exit(130);
}

void takeDecoded(DecodedInput& decoded) {
    if (term.shown.noticeShown && decoded.keys.find(ctrlC) != std::string::npos) endByCtrlC();
    for (const char key : decoded.keys) term.keys.push_back(static_cast<uint8_t>(key));
    term.motion += decoded.verticalMotion;
    if (term.awaitingReplies)
        term.replies.insert(term.replies.end(), decoded.replies.begin(), decoded.replies.end());
}

// The terminal hung up or its descriptor failed: nothing can be shown or read any more.
[[noreturn]] void terminalLost() {
    restoreTerminal();
    _exit(1);
}

void present();

// Waits at most timeoutMs (-1: without limit) for the terminal to say something, and takes
// in what it says; also for alsoFd, when it is not -1. Returns when input, a resize, alsoFd or
// the timeout came; true when alsoFd is readable or closed.
bool pumpInput(int timeoutMs, int alsoFd = -1) {
    DecodedInput decoded;
    if (const auto deadline = inputDeadline(term.decoder)) {
        const int64_t left = *deadline - nowMs();
        if (timeoutMs < 0 || left < timeoutMs) timeoutMs = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fds[3] = {
        {term.session.inFd, POLLIN, 0}, {term.session.wakeFd, POLLIN, 0}, {alsoFd, POLLIN, 0}};
    const int ready = poll(fds, alsoFd >= 0 ? 3 : 2, timeoutMs);
    if (ready < 0 && errno != EINTR) terminalLost();
    if (ready > 0 && (fds[1].revents & POLLIN) != 0)
        term.redraw = term.redraw || takeRedrawRequest();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        char bytes[4096];
        const ssize_t n = read(term.session.inFd, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) terminalLost();
        if (n > 0)
            decodeInput(term.decoder, std::string_view(bytes, static_cast<size_t>(n)), nowMs(),
                        decoded);
    }
    expireInput(term.decoder, nowMs(), decoded);
    takeDecoded(decoded);
    if (term.redraw) present();
    return ready > 0 && alsoFd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// The start-up queries, before the first frame: REP probed on the page's bottom-left cell,
// then the modes and the device attributes, whose answer ends the wait.
void askCapabilities() {
    std::string queries;
    int probeCol = 0;
    if (screenFitsPage(term.shown)) {
        const RepeatProbe probe = encodeRepeatProbe(term.shown, textPage, term.options);
        queries = probe.bytes;
        probeCol = probe.col;
    }
    queries += startupQueries;
    term.awaitingReplies = true;
    send(queries);
    const auto answered = [] {
        return std::any_of(term.replies.begin(), term.replies.end(), [](const TerminalReply& r) {
            return r.kind == TerminalReply::Kind::deviceAttributes;
        });
    };
    const int64_t until = nowMs() + answerLimitMs;
    for (int64_t left = answerLimitMs; !answered() && left > 0; left = until - nowMs())
        pumpInput(static_cast<int>(left));
    const TerminalAnswers answers =
        readAnswers(term.replies, answered(), std::getenv("TERM"), probeCol);
    term.options.synchronized = answers.synchronizedOutput;
    term.options.repeat = term.options.repeat && answers.repeat;
    term.mouse = answers.mouse;
    term.awaitingReplies = false;
    term.replies.clear();
}

Terminal& terminal() {
    if (opened) return term;
    term.session = openSession();
    const char* type = std::getenv("TERM");
    // Told before anything is written to a terminal that would show it as garbage.
    if (!canShowScreen(type)) {
        if (type == nullptr || *type == '\0')
            std::fprintf(stderr, "%s: the screen cannot be shown: TERM is not set\n",
                         programName());
        else
            std::fprintf(stderr,
                         "%s: the screen cannot be shown: a terminal of type \"%s\" "
                         "cannot move the cursor\n",
                         programName(), type);
        std::exit(1);
    }
    opened = true;
    takeTerminal();
    term.options = environmentOptions(type, std::getenv("COLORTERM"));
    readSize();
    askCapabilities();
    return term;
}

void present() {
    Terminal& t = terminal();
    if (t.redraw || takeRedrawRequest()) {
        t.redraw = false;
        readSize();
        t.shifts.clear();
    }
    std::string frame;
    if (!screenFitsPage(t.shown)) {
        if (!t.shown.noticeShown) frame = encodeSizeNotice(t.shown, programName());
    } else {
        const PageView view{textPage, console.cursorCol, console.cursorRow,
                            console.cursorShape == CursorShape::normal};
        if (frameNeeded(t.shown, view, t.shifts))
            frame = encodeFrame(t.shown, view, t.shifts, t.options);
    }
    t.shifts.clear();
    send(frame);
    t.lastFrameMs = nowMs();
}

void presentIfDue() {
    if (nowMs() - terminal().lastFrameMs >= framesApartMs) present();
}

}  // namespace

void presentPage() {
    present();
}

bool waitForTerminalOr(int fd, int timeoutMs) {
    return pumpInput(timeoutMs, fd);
}

bool takeWaitingKey(uint8_t key) {
    return takeWaitingKey(term.keys, key);
}

void ringBell() {
    present();
    send("\a");
}

void writeStandardOutput(const char* text) {
    Terminal& t = terminal();
    if (t.session.stdoutIsTerminal) {
        consolePrint(text);
        present();
    } else {
        writeAll(STDOUT_FILENO, text, std::char_traits<char>::length(text));
    }
}

uint8_t readKeyByte() {
    present();
    while (term.keys.empty()) pumpInput(-1);
    return takeFirstKey(term.keys);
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
        // A Ctrl+C or Ctrl+\ that the terminal turns into a signal once it is given back must
        // not change the status of a normal end.
        holdEndingSignals();
        restoreTerminal();
        // The main screen keeps what the program said last: the farewell or an error message.
        send(encodeFinalText(textPage, term.options));
    }
    std::exit(status);
}

void noteRowShift(int16_t top, int16_t bottom, int16_t delta) {
    terminal().shifts.push_back({top, bottom, delta});
}

// The user finds the file in the directory the viewer was started in.
void handOverFile(const char*) {}

// The terminal's answers at start-up said whether it reports the mouse.
bool mouseDriverPresent() {
    Terminal& t = terminal();
    if (t.mouse) enableMouseReporting();
    return t.mouse;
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
