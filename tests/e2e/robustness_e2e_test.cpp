// The terminal given back however the program ends, and the program unmoved by whatever the
// terminal and the user throw at it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/e2e/tmux.h"
#include "tests/support/files.h"

namespace {

// The command that runs the viewer in the pane with the terminal's settings recorded before
// and after it, and its pid written down.
std::string recordedViewer(const Tmux& tmux, const std::string& before = "") {
    const std::string& d = tmux.dir;
    return "ulimit -c 0; stty -g > " + d + "/stty-before; sh -c '" + before + "echo $$ > " + d +
           "/pid; exec " VIEWER "'; s=$?; stty -g > " + d + "/stty-after; (exit $s)";
}

pid_t viewerPid(const Tmux& tmux) {
    for (int i = 0; i < 100; ++i) {
        const std::string pid = readFile(tmux.dir + "/pid");
        if (!pid.empty()) return static_cast<pid_t>(std::stoi(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

bool gone(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    return stat.empty() || stat.find(") Z ") != std::string::npos;
}

// The viewer's page after one Down from the first.
bool scrolledOneLine(const Screen& s) {
    return rowText(s, 5).rfind("Written", 0) == 0;
}

void expectTerminalBack(Tmux& tmux) {
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag} "
                          "#{scroll_region_upper} #{scroll_region_lower}"),
              "0 1 0 0 0 24");
    EXPECT_EQ(readFile(tmux.dir + "/stty-after"), readFile(tmux.dir + "/stty-before"));
}

struct SignalCase {
    int signal;
    bool inViewer;
    int status;
};

class SignalTest : public testing::TestWithParam<SignalCase> {};

}  // namespace

TEST_P(SignalTest, GivesTheTerminalBackAndEndsAsTheSignalSays) {
    const SignalCase c = GetParam();
    Tmux tmux(80, 25);
    tmux.start(recordedViewer(tmux));
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    if (c.inViewer) {
        tmux.keys({"Enter", "Down"});
        ASSERT_TRUE(tmux.waitForText(2, "% Read"));
    }
    kill(viewerPid(tmux), c.signal);
    ASSERT_EQ(tmux.exitStatus(), c.status);
    expectTerminalBack(tmux);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    testing::Values(SignalCase{SIGTERM, false, 143}, SignalCase{SIGTERM, true, 143},
                    SignalCase{SIGHUP, false, 129}, SignalCase{SIGHUP, true, 129},
                    SignalCase{SIGQUIT, false, 131}, SignalCase{SIGQUIT, true, 131},
                    SignalCase{SIGSEGV, false, 139}, SignalCase{SIGSEGV, true, 139},
                    SignalCase{SIGUSR1, true, 138}, SignalCase{SIGUSR2, false, 140},
                    SignalCase{SIGALRM, true, 142}, SignalCase{SIGVTALRM, false, 154},
                    SignalCase{SIGPROF, true, 155}, SignalCase{SIGXCPU, false, 152},
                    SignalCase{SIGBUS, true, 135}, SignalCase{SIGABRT, false, 134}),
    [](const testing::TestParamInfo<SignalCase>& param) {
        return std::string(sigabbrev_np(param.param.signal)) +
               (param.param.inViewer ? "InViewer" : "InMenu");
    });

// Signals the caller chose to ignore (nohup, trap "") stay ignored: the program goes on.
TEST(TerminalInTmux, SignalsTheCallerIgnoredStayIgnored) {
    Tmux tmux(80, 25);
    tmux.start(recordedViewer(tmux, "trap \"\" HUP INT TERM; "));
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    const pid_t pid = viewerPid(tmux);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) ASSERT_EQ(kill(pid, signal), 0);
    tmux.keys({"Enter", "Down"});
    ASSERT_TRUE(tmux.waitFor(scrolledOneLine));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
    expectTerminalBack(tmux);
}

// A standard output that nobody reads any more refuses the start-up line; the program goes
// on in its terminal. The pipe is a FIFO whose only reader has left before the viewer starts.
TEST(TerminalInTmux, AStandardOutputNobodyReadsEndsNothing) {
    Tmux tmux(80, 25);
    const std::string fifo = tmux.dir + "/fifo";
    tmux.start(recordedViewer(tmux, "mkfifo " + fifo + " && exec 3<>" + fifo + " 4>" + fifo +
                                        " 3<&- && exec >&4 4>&- && "));
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.keys({"Enter", "Down"});
    ASSERT_TRUE(tmux.waitFor(scrolledOneLine));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
    expectTerminalBack(tmux);
}

// Two ending signals close together (some tens to hundreds of microseconds apart, while the
// first gives the terminal back): the second waits until that is done, whatever their order.
TEST(TerminalInTmux, TwoEndingSignalsAtOnceStillGiveTheTerminalBack) {
    const std::pair<int, int> pairs[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGHUP}, {SIGINT, SIGTERM}};
    for (int run = 0; run < 24; ++run) {
        const auto [first, second] = pairs[run % 3];
        Tmux tmux(80, 25);
        tmux.start(recordedViewer(tmux));
        ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
        const pid_t pid = viewerPid(tmux);
        kill(pid, first);
        std::this_thread::sleep_for(std::chrono::microseconds(25 * (run % 12)));
        kill(pid, second);
        const std::optional<int> status = tmux.exitStatus();
        ASSERT_TRUE(status.has_value()) << "run " << run;
        EXPECT_TRUE(*status == 128 + first || *status == 128 + second) << *status;
        expectTerminalBack(tmux);
    }
}

namespace {

// The viewer on a pty of the test's own, 80 x 25, the test in the terminal's place: it reads
// what the viewer writes and answers as it likes.
struct PtyViewer {
    int master = -1;
    std::string slaveName;
    pid_t pid = -1;
    std::string output;  // everything the viewer wrote so far

    explicit PtyViewer(const char* term = "xterm-256color") {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slaveName = ptsname(master);
        pid = fork();
        if (pid == 0) {
            setsid();
            const int slave = open(slaveName.c_str(), O_RDWR);
            ioctl(slave, TIOCSCTTY, 0);
            const winsize size{25, 80, 0, 0};
            ioctl(slave, TIOCSWINSZ, &size);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            setenv("TERM", term, 1);
            execl(VIEWER, VIEWER, nullptr);
            _exit(127);
        }
    }
    ~PtyViewer() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0)
            kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        close(master);
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until the output from offset from holds text, within the tests' patience.
    bool waitFor(const std::string& text, size_t from = 0) {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (output.find(text, from) == std::string::npos) {
            pollfd fd{master, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char bytes[4096];
            const ssize_t n = read(master, bytes, sizeof bytes);
            if (n <= 0) return false;
            output.append(bytes, static_cast<size_t>(n));
        }
        return true;
    }
    // Once the viewer has ended: what it wrote last is read too, up to the pty's end. The pty
    // can end before the process does: from there on the wait is the process's, not a spin
    // that a loaded machine outruns.
    std::optional<int> exitStatus() {
        int status = 0;
        for (int i = 0; i < 3000; ++i) {
            const bool ended = waitpid(pid, &status, WNOHANG) == pid;
            waitFor("\x01never\x01", output.size());  // reads what it writes meanwhile
            if (ended) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
};

}  // namespace

// A terminal that has stopped reading cannot hold the program: once the viewer is blocked
// writing a frame nobody takes, an ending signal still ends it, with its modes given back;
// also after a stop and a continue, whose handlers write to the terminal too.
class StalledTerminalTest : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(StalledTerminalTest, CannotHoldTheProgram) {
    PtyViewer viewer("xterm");
    const int master = viewer.master;
    const pid_t pid = viewer.pid;
    ASSERT_GT(pid, 0);
    const int slave = open(viewer.slaveName.c_str(), O_RDWR | O_NOCTTY);
    termios before{};
    for (int i = 0; i < 500 && tcgetattr(slave, &before) == 0 && (before.c_lflag & ICANON); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // until it is raw
    // Pages on and back, until the viewer waits in a write the terminal never takes.
    const auto blockedInWrite = [pid] {
        return readFile("/proc/" + std::to_string(pid) + "/syscall").rfind("1 ", 0) == 0;
    };
    const auto until = std::chrono::steady_clock::now() + patience;
    for (int key = 0; !blockedInWrite() && std::chrono::steady_clock::now() < until; ++key) {
        const char* keys[] = {"\r", "\x1b[6~", "\x1b[5~", "\x1b[F", "\x1b[H"};
        if (write(master, keys[key % 5], std::strlen(keys[key % 5])) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(blockedInWrite()) << "the terminal's buffer never filled";
    for (const int signal : GetParam()) kill(pid, signal);
    int status = 0;
    for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!WIFSIGNALED(status)) kill(pid, SIGKILL), waitpid(pid, &status, 0);
    viewer.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "held by its terminal";
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_NE(after.c_lflag & ICANON, 0u) << "the terminal was left raw";
    close(slave);
}

INSTANTIATE_TEST_SUITE_P(TerminalOnAPty, StalledTerminalTest,
                         ::testing::Values(std::vector<int>{SIGTERM},
                                           std::vector<int>{SIGTSTP, SIGCONT, SIGTERM},
                                           std::vector<int>{SIGCONT, SIGTERM}));

// A terminal with the keyboard protocol (kitty, foot, WezTerm, Ghostty) is asked for its key
// reports, in which the Esc key is a report of its own: it acts at once, and a report the
// older decoding would drop proves it was read. The way out pops the reports again.
TEST(TerminalOnAPty, AKeyboardProtocolTerminalGetsKeyReportsAndTheWayOutEndsThem) {
    PtyViewer viewer;
    ASSERT_TRUE(viewer.waitFor("\x1b[?u"));
    viewer.send("\x1b[?0u\x1b[?62;22c");
    ASSERT_TRUE(viewer.waitFor("\x1b[>1u"));
    ASSERT_TRUE(viewer.waitFor("Use our own viewer"));
    size_t mark = viewer.output.size();
    viewer.send("\r");
    ASSERT_TRUE(viewer.waitFor("% Read", mark));
    mark = viewer.output.size();
    viewer.send("\x1b[27u");  // Esc: back to the menu
    ASSERT_TRUE(viewer.waitFor("Use our own viewer", mark));
    mark = viewer.output.size();
    viewer.send("\x1b[27u");  // Esc: the closing picture, then any key ends it
    ASSERT_TRUE(viewer.waitFor("Ilse Varrow", mark));
    viewer.send("q");
    EXPECT_EQ(viewer.exitStatus(), 0);
    EXPECT_NE(viewer.output.find("\x1b[<u", mark), std::string::npos) << "the reports stayed on";
}

// Nothing waits for the terminal's answers: a terminal that has not answered yet (an ocean
// away, or busy) gets the menu, and what it says when its answers come shapes what follows:
// here the keyboard protocol, asked for once it has said it has it.
TEST(TerminalOnAPty, TheMenuComesBeforeTheAnswersAndTheAnswersStillCount) {
    PtyViewer viewer;
    ASSERT_TRUE(viewer.waitFor("\x1b[c"));
    ASSERT_TRUE(viewer.waitFor("Use our own viewer")) << "the menu waited for the answers";
    EXPECT_EQ(viewer.output.find("\x1b[>1u"), std::string::npos);
    const size_t mark = viewer.output.size();
    viewer.send("\x1b[?0u\x1b[?62;22c");
    EXPECT_TRUE(viewer.waitFor("\x1b[>1u", mark)) << "the late answers were dropped";
    viewer.send("\x1b[27u");  // Esc, as the protocol reports it: the closing picture
    ASSERT_TRUE(viewer.waitFor("Ilse Varrow", mark));
    viewer.send("q");
    EXPECT_EQ(viewer.exitStatus(), 0);
}

// A terminal without it is not asked to push anything, nor to pop on the way out.
TEST(TerminalOnAPty, ATerminalWithoutTheProtocolIsLeftAsItIs) {
    PtyViewer viewer;
    ASSERT_TRUE(viewer.waitFor("\x1b[c"));
    viewer.send("\x1b[?62;22c");
    ASSERT_TRUE(viewer.waitFor("Use our own viewer"));
    viewer.send("\x1b");
    ASSERT_TRUE(viewer.waitFor("Ilse Varrow"));
    viewer.send("q");
    EXPECT_EQ(viewer.exitStatus(), 0);
    EXPECT_EQ(viewer.output.find("\x1b[>1u"), std::string::npos);
    EXPECT_EQ(viewer.output.find("\x1b[<u"), std::string::npos);
}

TEST(TerminalInTmux, AStopGivesTheTerminalBackAndFgTakesItAgain) {
    Tmux tmux(80, 25);
    // An interactive shell with job control, as a user has it.
    tmux.start("PS1='$ ' bash --norc --noprofile -i");
    ASSERT_TRUE(tmux.waitForText(1, "$"));
    tmux.literal("sh -c 'echo $$ > " + tmux.dir + "/pid; exec " VIEWER "'");
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(2, "% Read"));
    const Screen before = tmux.capture();
    kill(viewerPid(tmux), SIGTSTP);
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) {
        for (size_t row = 1; row <= s.size(); ++row)
            if (rowText(s, static_cast<int>(row)).find("Stopped") != std::string::npos) return true;
        return false;
    })) << "the shell did not take the terminal";
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");

    tmux.literal("fg; echo status $? > " + tmux.dir + "/viewer-status");
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor([&](const Screen& s) {
        return rowText(s, 2) == rowText(before, 2) && rowText(s, 4) == rowText(before, 4);
    }));
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "1 0 1");
    tmux.keys({"Down"});
    ASSERT_TRUE(tmux.waitFor(scrolledOneLine));
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.escape();
    tmux.keys({"q"});
    for (int i = 0; i < 250 && readFile(tmux.dir + "/viewer-status").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(readFile(tmux.dir + "/viewer-status"), "status 0\n");
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
}

TEST(TerminalInTmux, ControlKeysArriveAsBytesAndStopNothing) {
    Tmux tmux(80, 25);
    tmux.start(recordedViewer(tmux));
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.keys({"C-c", "C-z", "C-\\", "C-s", "C-q", "Enter"});
    ASSERT_TRUE(tmux.waitForText(2, "% Read"));
    tmux.keys({"C-c", "C-z", "C-\\", "C-s", "C-q", "Down"});
    ASSERT_TRUE(tmux.waitFor(scrolledOneLine));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
    expectTerminalBack(tmux);
}

TEST(TerminalInTmux, ResizesShowTheNoticeThenTheSameScreenAgain) {
    Tmux tmux(80, 25);
    tmux.start(VIEWER);
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.keys({"Enter", "NPage"});
    ASSERT_TRUE(tmux.waitForText(2, "% Read   7"));
    const Screen before = tmux.capture();
    const auto sameAsBefore = [&](const Screen& s) {
        if (s.size() != before.size()) return false;
        for (size_t row = 0; row < s.size(); ++row) {
            if (s[row].size() != before[row].size()) return false;
            for (size_t col = 0; col < s[row].size(); ++col)
                if (s[row][col].glyph != before[row][col].glyph ||
                    s[row][col].fg != before[row][col].fg || s[row][col].bg != before[row][col].bg)
                    return false;
        }
        return true;
    };
    tmux.tmux({"resize-window", "-t", "e2e", "-x", "70", "-y", "20"});
    ASSERT_TRUE(tmux.waitForText(1, "needs a terminal of at least 80 x 25; this one is 70 x 20"));
    tmux.tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
    EXPECT_TRUE(tmux.waitFor(sameAsBefore));

    tmux.tmux({"resize-window", "-t", "e2e", "-x", "100", "-y", "31"});
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) { return rowText(s, 5).find(" Quit ESC") == 10; }))
        << tmux.row(5);
    const Screen wide = tmux.capture();
    EXPECT_EQ(wide[3][10].glyph, "▀");
    EXPECT_EQ(wide[3][9].glyph, " ");
    EXPECT_EQ(wide[3][9].bg.value_or(0), 0u);

    for (int i = 0; i < 20; ++i) {
        tmux.tmux({"resize-window", "-t", "e2e", "-x", std::to_string(60 + 3 * i), "-y",
                   std::to_string(18 + i % 12)});
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    tmux.tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
    EXPECT_TRUE(tmux.waitFor(sameAsBefore));
    tmux.keys({"Down"});
    EXPECT_TRUE(tmux.waitFor(
        [](const Screen& s) { return rowText(s, 2).find("% Read   8") != std::string::npos; }));
}

TEST(TerminalInTmux, ATerminalThatClosesEndsTheProgramAtOnce) {
    for (const std::string before :
         {"", "trap \"\" HUP; "}) {  // by SIGHUP, or by the failing reads
        Tmux tmux(80, 25);
        tmux.start(recordedViewer(tmux, before));
        ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
        const pid_t pid = viewerPid(tmux);
        tmux.tmux({"kill-pane", "-t", "e2e"});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!gone(pid) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(gone(pid)) << "still running after its terminal closed"
                               << (before.empty() ? "" : " (HUP ignored)");
        if (!gone(pid)) kill(pid, SIGKILL);
    }
}

TEST(TerminalInTmux, PastedTextIsTypedWithoutItsLineEndsOrCommands) {
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer(VIEWER));
    tmux.keys({"F1"});
    ASSERT_TRUE(tmux.waitForText(11, "Enter text string to search for:"));
    tmux.tmux({"set-buffer", "-b", "paste", "lan\ntern\x1b[B\x1b"});
    tmux.tmux({"paste-buffer", "-p", "-b", "paste", "-t", "e2e"});
    ASSERT_TRUE(tmux.waitForText(12, "lantern"));
    EXPECT_EQ(tmux.row(12).substr(24, 13), "lantern░░");
    EXPECT_NE(tmux.row(11).find("Enter text string"), std::string::npos);  // still in the field
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(15, "yes  NO"));
    tmux.escape();
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(2, "% Read"));
}

// On the program linked against the shared C library: valgrind cannot follow a static one's.
// A viewer built with AddressSanitizer is checked by it instead: valgrind cannot run it.
#ifndef VIEWER_SANITIZED
TEST(TerminalInTmux, ValgrindFindsNoLeakOrErrorFromStartToExit) {
    int status = 0;
    runCommand({"valgrind", "--version"}, &status);
    ASSERT_EQ(status, 0) << "valgrind is not installed: this test needs it";
    Tmux tmux(80, 25);
    tmux.start(
        "valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect "
        "--error-exitcode=99 --log-file=" +
        tmux.dir + "/valgrind.log " MEMCHECK_VIEWER);
    ASSERT_TRUE(tmux.waitFor(
        [](const Screen& s) {
            return rowText(s, 17).find("Use our own viewer") != std::string::npos;
        },
        std::chrono::seconds(20)));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(2, "% Read"));
    tmux.keys({"Down", "NPage", "End", "F1"});
    ASSERT_TRUE(tmux.waitForText(11, "Enter text string"));
    tmux.keys({"-l", "ember"});
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(15, "NO"));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor(
        [](const Screen& s) { return rowText(s, 2).find("SEARCH MODE") != std::string::npos; },
        std::chrono::seconds(10)));
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(2, "% Read"));
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(17, "Kit Farrel"));
    tmux.keys({"q"});
    EXPECT_EQ(tmux.exitStatus(std::chrono::seconds(20)), 0) << readFile(tmux.dir + "/valgrind.log");
}
#endif

// An export cut short by a signal leaves no temporary file behind. The terminal's output is
// stopped from outside, so that the export waits at its first frame with the file half made.
TEST(ExportInTmux, ASignalMidExportRemovesTheUnfinishedFile) {
    Tmux tmux(80, 25);
    TempDir work;
    tmux.start(recordedViewer(tmux, "cd " + work.path + "; "));
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.keys({"Down"});
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) { return s[17][32].bg == 0x0000AAu; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the next frame is due at once
    const int pane = open(tmux.format("#{pane_tty}").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(pane, 0);
    ASSERT_EQ(tcflow(pane, TCOOFF), 0);
    tmux.keys({"Enter"});
    const auto unfinished = [&work] {
        for (const auto& entry : std::filesystem::directory_iterator(work.path))
            if (entry.path().filename().string().rfind(".ASCII.DOX-", 0) == 0) return true;
        return false;
    };
    for (int i = 0; i < 250 && !unfinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(unfinished());
    kill(viewerPid(tmux), SIGTERM);
    EXPECT_EQ(tmux.exitStatus(), 143);
    close(pane);
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(work.path))
        left += entry.path().filename().string() + " ";
    EXPECT_EQ(left, "");
    expectTerminalBack(tmux);
}

namespace {

long residentKb(pid_t pid) {
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

// A real-time signal ends the program as its default says, with the terminal given back.
TEST(TerminalInTmux, ARealTimeSignalGivesTheTerminalBack) {
    Tmux tmux(80, 25);
    tmux.start(recordedViewer(tmux));
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    kill(viewerPid(tmux), SIGRTMIN + 3);
    ASSERT_EQ(tmux.exitStatus(), 128 + SIGRTMIN + 3);
    expectTerminalBack(tmux);
}

// Replies to queries nobody asked any more are dropped, however many come. AddressSanitizer
// holds freed memory in quarantine, so a sanitized viewer's resident memory says nothing here:
// the plain viewer is measured.
#ifndef VIEWER_SANITIZED
TEST(TerminalInTmux, LateTerminalRepliesCostNoMemory) {
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer(recordedViewer(tmux)));
    const pid_t pid = viewerPid(tmux);
    const long before = residentKb(pid);
    std::string replies;
    for (int i = 0; i < 200000; ++i) replies += "\x1b[R\x1b[?1;2c\x1b[?1;1$y";
    std::ofstream(tmux.dir + "/replies") << replies;
    // A buffer pasted without bracketing reaches the program as the terminal's own input.
    tmux.tmux({"load-buffer", "-b", "replies", tmux.dir + "/replies"});
    tmux.tmux({"paste-buffer", "-b", "replies", "-t", "e2e"});
    tmux.keys({"Down"});
    ASSERT_TRUE(tmux.waitFor(scrolledOneLine));
    EXPECT_LT(residentKb(pid) - before, 1024) << "kB grown for 600,000 late replies";
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}
#endif

// Any size the kernel can report is handled, and the viewer comes back as it was.
TEST(TerminalInTmux, AHugeWindowSizeIsHandledInBoundedMemory) {
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer(recordedViewer(tmux)));
    const pid_t pid = viewerPid(tmux);
    const int pane = open(tmux.format("#{pane_tty}").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(pane, 0);
    for (const unsigned short size : {65535, 10000}) {
        winsize huge{size, size, 0, 0};
        ASSERT_EQ(ioctl(pane, TIOCSWINSZ, &huge), 0);  // the kernel tells the viewer
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_FALSE(gone(pid)) << "ended at " << size << " x " << size;
        EXPECT_LT(residentKb(pid), 20000) << "kB at " << size << " x " << size;
    }
    winsize normal{25, 80, 0, 0};
    ASSERT_EQ(ioctl(pane, TIOCSWINSZ, &normal), 0);
    close(pane);
    tmux.keys({"Down"});
    ASSERT_TRUE(tmux.waitFor(scrolledOneLine));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
    expectTerminalBack(tmux);
}

// A paste without its end marker gives the keys back after a short silence.
TEST(TerminalInTmux, AnUnendedPasteFreesTheKeys) {
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer(VIEWER));
    tmux.literal("\x1b[200~pasted");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    tmux.keys({"Down"});
    ASSERT_TRUE(tmux.waitFor(scrolledOneLine));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}

// Nothing that depends on what the terminal can do goes out before it has answered.
TEST(TerminalInTmux, TheQueriesGoOutBeforeTheFirstFrame) {
    Tmux tmux(80, 25);
    // The pipe may start after the pane's first bytes: the viewer starts only once a mark the
    // pane wrote before it has come through.
    const std::string go = tmux.dir + "/go", mark = "pipe-pane-delivers";
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    tmux.tmux({"pipe-pane", "-O", "-t", "e2e", "cat > " + tmux.dir + "/output"});
    tmux.start("echo " + mark + "; read go < " + go + "; " VIEWER);
    const auto until = std::chrono::steady_clock::now() + patience;
    while (readFile(tmux.dir + "/output").find(mark) == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ofstream(go) << "go\n";
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    std::string output = readFile(tmux.dir + "/output");
    ASSERT_NE(output.find(mark), std::string::npos);
    output.erase(0, output.find(mark) + mark.size());
    const size_t queries = output.find("\x1b[c");
    ASSERT_NE(queries, std::string::npos);
    const size_t detection = output.find("Mouse Autodetection");
    ASSERT_NE(detection, std::string::npos);
    EXPECT_LT(queries, detection);
    // Before the queries: the screen modes and the one repeat of the probe.
    EXPECT_EQ(output.substr(0, queries).find("b\x1b[6n"), output.substr(0, queries).find('b'));
    tmux.escape();
    tmux.keys({"q"});
    EXPECT_EQ(tmux.exitStatus(), 0);
}

// A terminal that cannot move the cursor is told so and given nothing else.
TEST(TerminalInTmux, ADumbTerminalIsToldAndLeftAlone) {
    for (const std::string term : {"TERM=dumb", "-u TERM"}) {
        Tmux tmux(80, 25);
        tmux.start("env " + term + " " VIEWER " 2>" + tmux.dir + "/err >" + tmux.dir + "/out");
        EXPECT_EQ(tmux.exitStatus(), 1) << term;
        EXPECT_NE(readFile(tmux.dir + "/err").find("the screen cannot be shown"), std::string::npos)
            << readFile(tmux.dir + "/err");
        EXPECT_EQ(tmux.format("#{alternate_on} #{mouse_any_flag}"), "0 0");
        EXPECT_EQ(readFile(tmux.dir + "/out"), "") << term;
    }
}

// The size notice says how to leave, and that way works.
TEST(TerminalInTmux, CtrlCLeavesATerminalTooSmallForThePage) {
    Tmux tmux(70, 20);
    tmux.start(recordedViewer(tmux));
    ASSERT_TRUE(tmux.waitForText(1, "needs a terminal of at least 80 x 25; this one is 70 x 20"));
    EXPECT_EQ(tmux.row(2).substr(0, 47), "Enlarge it, or press Ctrl+C to end the program.");
    tmux.keys({"C-c"});
    EXPECT_EQ(tmux.exitStatus(), 130);
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
    EXPECT_EQ(readFile(tmux.dir + "/stty-after"), readFile(tmux.dir + "/stty-before"));
}
