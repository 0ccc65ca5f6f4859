// The terminal back-end: shows the text page in the terminal the program runs in and turns
// the terminal's input into PC key bytes. The session holds the tty, the capabilities decide
// what a frame may use, the frame writer and the input decoder make and read the bytes; here
// they make the core's primitives (platform/core/core.h).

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
#include "platform/core/core.h"
#include "platform/posixio.h"
#include "platform/programname.h"
#include "platform/terminal/capabilities.h"
#include "platform/terminal/inputdecoder.h"
#include "platform/terminal/session.h"
#include "platform/vt/framewriter.h"

namespace {

struct Terminal {
    Session session;
    TerminalScreen shown;
    FrameOptions options;
    bool mouse = false;           // it reports the mouse, as far as it is known yet
    bool mouseReporting = false;  // and the program has switched the reports on
    bool repeatAllowed = true;    // REP, where the environment does not rule it out
    InputDecoder decoder;
    // Replies are kept only until the start-up queries are answered, or their time is up: a
    // late one is dropped.
    bool awaitingReplies = false;
    std::vector<TerminalReply> replies;
    int probeCol = 0;          // where the REP probe began, 0 for none
    int64_t answersDueMs = 0;  // when a terminal that has not answered is taken as silent
    std::string frame;         // kept, so that a frame costs no allocation
    ScreenSize size;
};

Terminal term;

void send(std::string_view bytes) {
    writeAll(term.session.outFd, bytes.data(), bytes.size());
}

ScreenSize readSize() {
    winsize size{};
    if (ioctl(term.session.outFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 25;
    }
    resetScreen(term.shown, size.ws_col, size.ws_row);
    term.size = {size.ws_col, size.ws_row};
    return term.size;
}

// What the terminal says it can do shapes the frames from the next one on: REP and synchronized
// output where it has them, the mouse's reports kept on only where it reports in SGR form, the
// keyboard protocol's reports asked for where it has it. Its answers end with the device
// attributes; a terminal that has not answered by answersDueMs answers nothing.
void takeAnswers(const std::vector<TerminalReply>& replies, int64_t now) {
    term.replies.insert(term.replies.end(), replies.begin(), replies.end());
    const bool answered = std::any_of(
        term.replies.begin(), term.replies.end(),
        [](const TerminalReply& r) { return r.kind == TerminalReply::Kind::deviceAttributes; });
    if (!answered && now < term.answersDueMs) return;
    const TerminalAnswers answers =
        readAnswers(term.replies, answered, std::getenv("TERM"), term.probeCol);
    term.options.synchronized = answers.synchronizedOutput;
    term.options.repeat = term.repeatAllowed && answers.repeat;
    if (term.mouseReporting && !answers.mouse) disableMouseReporting();
    term.mouseReporting = term.mouseReporting && answers.mouse;
    term.mouse = answers.mouse;
    if (answers.keyReports) {
        enableKeyReports();
        term.decoder.keyReports = true;
    }
    term.awaitingReplies = false;
    term.replies.clear();
}

// The poll's timeout for a deadline: what is left of it, and no later than the decoder needs
// to hear the silence that ends a lone ESC or a paste.
int timeoutFor(int64_t deadlineMs) {
    if (const auto decoderDeadline = inputDeadline(term.decoder))
        deadlineMs = std::min(deadlineMs, *decoderDeadline);
    if (deadlineMs == waitForever) return -1;
    const int64_t left = deadlineMs - clockMs();
    return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 1 << 30));
}

// Waits for the terminal, a signal's wake and the watched descriptor, and takes in what the
// terminal says. The wake pipe is read only when a signal has written to it.
Arrived pumpInput(int64_t deadlineMs, Watched watched) {
    DecodedInput decoded;
    const short watchedEvents = watched.forWriting ? POLLOUT : POLLIN;
    pollfd fds[3] = {{term.session.inFd, POLLIN, 0},
                     {term.session.wakeFd, POLLIN, 0},
                     {watched.fd, watchedEvents, 0}};
    const int ready = poll(fds, watched.fd >= 0 ? 3 : 2, timeoutFor(deadlineMs));
    if (ready < 0 && errno != EINTR) endScreenLost();
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) drainWakePipe();
    // One time for what came and what waited: the read takes no time worth telling.
    const int64_t now = clockMs();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        char bytes[4096];
        const ssize_t n = read(term.session.inFd, bytes, sizeof bytes);
        // The terminal hung up or its descriptor failed: nothing can be shown or read any more.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) endScreenLost();
        term.decoder.codePage = adapterCodePage;
        if (n > 0)
            decodeInput(term.decoder, std::string_view(bytes, static_cast<size_t>(n)), now,
                        decoded);
    }
    expireInput(term.decoder, now, decoded);
    if (term.awaitingReplies) takeAnswers(decoded.replies, now);
    Arrived arrived;
    arrived.keys = std::move(decoded.keys);
    arrived.motion = decoded.verticalMotion;
    arrived.watchedReady =
        ready > 0 && watched.fd >= 0 && (fds[2].revents & (watchedEvents | POLLHUP | POLLERR)) != 0;
    // A resize, or a continue after a stop: the terminal shows what it likes.
    if (redrawRequested()) {
        arrived.resized = true;
        arrived.size = readSize();
    }
    return arrived;
}

// A terminal smaller than the page is asked to become 80 x 25, and is given its size back at
// the end; one too small to show the page that answers grows before the first frame, and no
// notice shows. One row short (80 x 24) shows the page at once, and whole once it has grown.
void growToThePage() {
    const ScreenSize own = term.size;
    askForSize(std::max(own.cols, 80), std::max(own.rows, 25), own.cols, own.rows);
    const int64_t until = clockMs() + growLimitMs;
    while (!screenShowsPage(term.shown) && clockMs() < until) {
        pollfd wake{term.session.wakeFd, POLLIN, 0};
        if (poll(&wake, 1, timeoutFor(until)) > 0) drainWakePipe();
        if (redrawRequested()) readSize();
    }
}

// The start-up queries, before the first frame: REP probed on the page's bottom-left cell,
// then the modes and the device attributes. Nothing waits for the answers: the first frames go
// out as the environment says the terminal is (TERM, COLORTERM), without REP or synchronized
// output until the terminal has said it has them, the mouse as its type reports it; the
// answers shape the frames after them. A terminal an ocean away, or one that answers nothing,
// shows the menu as soon as one next door.
void askCapabilities() {
    std::string queries;
    if (screenShowsPage(term.shown)) {
        const RepeatProbe probe = encodeRepeatProbe(term.shown, textPage, term.options);
        queries = probe.bytes;
        term.probeCol = probe.col;
    }
    queries += startupQueries;
    term.awaitingReplies = true;
    term.answersDueMs = clockMs() + answerLimitMs;
    send(queries);
    term.repeatAllowed = term.options.repeat;
    term.options.repeat = false;
    term.options.synchronized = false;
    term.mouse = readAnswers({}, true, std::getenv("TERM"), 0).mouse;
}

}  // namespace

// Told before anything is written to a terminal that would show it as garbage.
ScreenSize openScreen() {
    term.session = openSession();
    const char* type = std::getenv("TERM");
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
    takeTerminal();
    // Room for a whole page in changing colours made once, rather than grown frame by frame
    // from the first.
    term.frame.reserve(16384);
    term.options = environmentOptions(type, std::getenv("COLORTERM"));
    readSize();
    if (!showsWholePage(term.size)) growToThePage();
    askCapabilities();
    return term.size;
}

void presentFrame(const Frame& frame) {
    // The program sets its page once it has read its pictures, after the first words.
    term.options.codePage = adapterCodePage;
    term.frame.clear();
    encodeFrame(term.shown, frame, term.options, term.frame);
    if (!term.frame.empty()) send(term.frame);
}

void presentSizeNotice(const std::vector<std::string>& lines) {
    send(encodeSizeNotice(term.shown, lines));
}

Arrived waitForInput(int64_t deadlineMs, Watched watched) {
    return pumpInput(deadlineMs, watched);
}

int64_t clockMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A Ctrl+C or Ctrl+\ that the terminal turns into a signal once it is given back must not
// change the status the program ends with.
void giveScreenBack() {
    holdEndingSignals();
    restoreTerminal();
}

// The main screen keeps what the program said last: the farewell or an error message.
void leaveFinalText(const std::vector<FinalRow>& rows) {
    const std::string finalText = encodeFinalText(rows, term.options);
    sendAtTheEnd(finalText.data(), finalText.size());
}

void exitProcess(int status, Ending ending) {
    if (ending == Ending::normal) std::exit(status);
    if (ending == Ending::interrupted) {
        // As the terminal's own interrupt would have ended the program.
        signal(SIGINT, SIG_DFL);
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
        raise(SIGINT);
    }
    _exit(status);
}

void announce(const char*, bool) {}

void soundBell() {
    send("\a");
}

bool standardOutputIsScreen() {
    return term.session.stdoutIsTerminal;
}

void writeToStandardOutput(const char* text) {
    writeAll(STDOUT_FILENO, text, std::char_traits<char>::length(text));
}

// The user finds the file in the directory the viewer was started in.
void handOverFile(const char*) {}

// Whether the terminal reports the mouse: its answers to the start-up queries say so, and its
// type until they have come.
bool pointerReports() {
    if (term.mouse && !term.mouseReporting) enableMouseReporting();
    term.mouseReporting = term.mouseReporting || term.mouse;
    return term.mouse;
}

// A terminal has no sensitivity to set: the pointer moves by character cells.
void setDriverSensitivity(int16_t, int16_t) {}
