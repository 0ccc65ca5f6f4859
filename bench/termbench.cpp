// termbench: docviewer and less side by side, each on an 80 x 25 pseudo-terminal, given the
// same keys. Reports per key the bytes written to the terminal, the time until the output goes
// quiet and the CPU time the program used, then idle CPU and wake-ups over three seconds,
// peak memory, and the time from start to the first full menu frame. Then the figures that do
// not vary from run to run: user instructions (callgrind) and system calls (strace) per key,
// beside those of a raw echo (termbench --echo), the floor of any program that answers a key.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int quietMs = 150;  // output that stops this long counts as finished

struct Program {
    pid_t pid = -1;
    int master = -1;
    bool answersQueries = false;  // behave like xterm: answer DA1 and the mode queries
    std::string pendingQuery;     // the tail of output that might hold a query
};

std::string readProc(pid_t pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Time the process has run on a CPU, in nanoseconds.
long long cpuNs(pid_t pid) {
    return std::atoll(readProc(pid, "schedstat").c_str());
}

long long statusField(pid_t pid, const std::string& field) {
    const std::string status = readProc(pid, "status");
    const size_t at = status.find(field + ":");
    return at == std::string::npos ? -1 : std::atoll(status.c_str() + at + field.size() + 1);
}

long long wakeUps(pid_t pid) {
    return statusField(pid, "voluntary_ctxt_switches") +
           statusField(pid, "nonvoluntary_ctxt_switches");
}

// wrapper (a tool such as valgrind, with its options) runs the program, where it is not empty.
Program start(const std::vector<std::string>& argv, bool answersQueries,
              const std::vector<std::string>& wrapper = {}) {
    Program program;
    program.answersQueries = answersQueries;
    program.master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(program.master);
    unlockpt(program.master);
    const std::string slaveName = ptsname(program.master);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ioctl(program.master, TIOCSWINSZ, &size);
    program.pid = fork();
    if (program.pid == 0) {
        setsid();
        const int slave = open(slaveName.c_str(), O_RDWR);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(program.master);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LESSHISTFILE", "-", 1);
        std::vector<char*> args;
        args.reserve(wrapper.size() + argv.size() + 1);
        for (const std::string& arg : wrapper) args.push_back(const_cast<char*>(arg.c_str()));
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return program;
}

void answer(Program& program, const std::string& output) {
    if (!program.answersQueries) return;
    program.pendingQuery += output;
    std::string reply;
    for (size_t at; (at = program.pendingQuery.find("\x1b[")) != std::string::npos;) {
        const size_t end =
            program.pendingQuery.find_first_of("cpABCDEFGHJKLMPSTXZ@`abdefghilmnqrstuxy~", at + 2);
        if (end == std::string::npos) break;
        const std::string sequence = program.pendingQuery.substr(at, end + 1 - at);
        if (sequence == "\x1b[c") reply += "\x1b[?1;2c";
        if (sequence.size() > 4 && sequence.substr(sequence.size() - 2) == "$p") {
            const std::string mode = sequence.substr(3, sequence.size() - 5);
            reply += "\x1b[?" + mode + ";" + (mode == "2026" ? "0" : "2") + "$y";
        }
        program.pendingQuery.erase(0, end + 1);
    }
    if (program.pendingQuery.size() > 64)
        program.pendingQuery.erase(0, program.pendingQuery.size() - 64);
    if (!reply.empty()) [[maybe_unused]]
        ssize_t n = write(program.master, reply.data(), reply.size());
}

struct Burst {
    size_t bytes = 0;
    double untilQuietMs = 0;  // from the start of the wait to the last byte
    std::string text;
};

// Reads output until it has been quiet for quietMs (or maxMs have passed).
Burst readUntilQuiet(Program& program, int maxMs = 3000) {
    Burst burst;
    const auto begin = Clock::now();
    auto last = begin;
    for (;;) {
        const auto now = Clock::now();
        const int sinceLast = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        const int sinceBegin = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - begin).count());
        if (sinceLast >= quietMs || sinceBegin >= maxMs) break;
        pollfd fd{program.master, POLLIN, 0};
        if (poll(&fd, 1, quietMs - sinceLast) <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(program.master, buffer, sizeof buffer);
        if (n <= 0) break;
        burst.bytes += static_cast<size_t>(n);
        burst.text.append(buffer, static_cast<size_t>(n));
        last = Clock::now();
        answer(program, std::string(buffer, static_cast<size_t>(n)));
    }
    burst.untilQuietMs = std::chrono::duration<double, std::milli>(last - begin).count();
    return burst;
}

struct KeyCost {
    double bytes = 0, quietMs = 0, cpuUs = 0;
};

KeyCost press(Program& program, const std::string& keys, int times) {
    KeyCost total;
    for (int i = 0; i < times; ++i) {
        const long long cpuBefore = cpuNs(program.pid);
        [[maybe_unused]] ssize_t n = write(program.master, keys.data(), keys.size());
        const Burst burst = readUntilQuiet(program);
        total.bytes += static_cast<double>(burst.bytes);
        total.quietMs += burst.untilQuietMs;
        total.cpuUs += static_cast<double>(cpuNs(program.pid) - cpuBefore) / 1000.0;
    }
    return {total.bytes / times, total.quietMs / times, total.cpuUs / times};
}

struct Idle {
    double cpuUs;
    long long wakeUps;
};

Idle idle(Program& program) {
    const long long cpuBefore = cpuNs(program.pid), wakeBefore = wakeUps(program.pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return {static_cast<double>(cpuNs(program.pid) - cpuBefore) / 1000.0,
            wakeUps(program.pid) - wakeBefore};
}

// The whole session: a tool that runs the program (strace) leaves the signal to it.
void stop(Program& program) {
    kill(-program.pid, SIGTERM);
    waitpid(program.pid, nullptr, 0);
    close(program.master);
}

struct Results {
    KeyCost down, pageDown, search, escape;
    Idle idleCost{};
    long long peakKb = 0;
};

// Time from start until the menu frame is complete: its last row has been drawn.
double startToMenu(const std::string& viewer, bool answersQueries) {
    const auto begin = Clock::now();
    Program program = start({viewer}, answersQueries);
    std::string seen;
    const auto until = begin + std::chrono::seconds(5);
    while (seen.find("ZOR-DoX") == std::string::npos && Clock::now() < until) {
        pollfd fd{program.master, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(program.master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
        answer(program, std::string(buffer, static_cast<size_t>(n)));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    stop(program);
    return ms;
}

double startToMenuInTmux(const std::string& viewer) {
    const std::string socket = "/tmp/termbench-tmux-" + std::to_string(getpid());
    const std::string tmux = "tmux -u -S " + socket + " -f /dev/null ";
    if (std::system((tmux + "new-session -d -x 80 -y 25 'sleep 100000' && " + tmux +
                     "set -g window-size manual >/dev/null")
                        .c_str()) != 0)
        return -1;
    const auto begin = Clock::now();
    [[maybe_unused]] int ignored =
        std::system((tmux + "respawn-pane -k '" + viewer + "; sleep 100000'").c_str());
    double ms = -1;
    while (Clock::now() - begin < std::chrono::seconds(5)) {
        FILE* capture = popen((tmux + "capture-pane -p -S 19 -E 19").c_str(), "r");
        char line[512] = {};
        const bool drawn = capture != nullptr &&
                           std::fgets(line, sizeof line, capture) != nullptr &&
                           std::strstr(line, "ZOR-DoX") != nullptr;
        if (capture != nullptr) pclose(capture);
        if (drawn) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            break;
        }
    }
    ignored = std::system((tmux + "kill-server").c_str());
    return ms;
}

// The keys of one search that ends on a page with hits: the viewer's F1 dialogue (the text,
// then Enter for the case question), less's slash command.
std::vector<std::string> searchKeys(bool isViewer) {
    if (isViewer) return {"\x1bOP", "lantern\r", "\r"};
    return {"/", "lantern\r"};
}

// From the start into the document (the viewer's menu first), then a few keys, so that the
// program has every page of its code in memory before anything is measured.
void wayIn(Program& program, bool isViewer) {
    readUntilQuiet(program, 20000);
    if (isViewer) press(program, "\r", 1);
    press(program, "\x1b[B\x1b[6~\x1b[5~\x1b[A", 1);
}

struct Subject {
    std::vector<std::string> argv;
    bool isViewer;
    bool searches;  // the raw echo has nothing to search
};

Results measure(const Subject& subject) {
    Results results;
    Program program = start(subject.argv, true);
    wayIn(program, subject.isViewer);
    results.down = press(program, "\x1b[B", 20);
    results.pageDown = press(program, "\x1b[6~", 10);
    if (subject.searches) {
        const std::vector<std::string> search = searchKeys(subject.isViewer);
        for (size_t key = 0; key + 1 < search.size(); ++key) press(program, search[key], 1);
        results.search = press(program, search.back(), 1);
    }
    // The viewer's ESC back to the menu; less has no key that ESC alone makes.
    if (subject.isViewer || !subject.searches) results.escape = press(program, "\x1b", 1);
    results.idleCost = idle(program);
    results.peakKb = statusField(program.pid, "VmHWM");
    stop(program);
    return results;
}

// --- Counted figures -------------------------------------------------------------------------

// What a tool counted over a whole run: user instructions, or system calls by name.
using Counts = std::map<std::string, long long>;

// The counts of valgrind's callgrind (instructions) or of strace (calls), as their output files
// give them.
Counts readCounts(const std::string& tool, const std::string& file) {
    Counts counts;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (tool == "callgrind") {
            if (line.rfind("summary: ", 0) == 0) counts["instructions"] = std::atoll(&line[9]);
            continue;
        }
        // strace -c: "% time  seconds  usecs/call  calls  [errors]  syscall", the name last.
        std::istringstream fields(line);
        std::vector<std::string> field;
        for (std::string f; fields >> f;) field.push_back(f);
        if (field.size() < 5 || field[0].find_first_not_of("0123456789.") != std::string::npos ||
            field.back() == "total")
            continue;
        counts[field.back()] += std::atoll(field[3].c_str());
    }
    return counts;
}

// One run of the subject under the tool: the way in and the keys of before, then each of keys
// pressed times times; with wayIn false, only the start until the first screen is quiet.
Counts countRun(const std::string& tool, const Subject& subject, const std::string& before,
                const std::vector<std::string>& keys, int times, bool wayIn = true) {
    char dir[] = "/tmp/termbench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return {};
    const std::string file = std::string(dir) + "/counts";
    const std::vector<std::string> wrapper =
        tool == "callgrind" ? std::vector<std::string>{"valgrind", "--tool=callgrind",
                                                       "--callgrind-out-file=" + file}
                            : std::vector<std::string>{"strace", "-f", "-c", "-o", file};
    Program program = start(subject.argv, true, wrapper);
    if (wayIn) {
        ::wayIn(program, subject.isViewer);
        if (!before.empty()) press(program, before, 1);
    } else {
        readUntilQuiet(program, 20000);
    }
    for (int time = 0; time < times; ++time)
        for (const std::string& key : keys) press(program, key, 1);
    stop(program);
    Counts counts = readCounts(tool, file);
    std::remove(file.c_str());
    rmdir(dir);
    return counts;
}

// The counts of one press of keys: what many presses add to a run with few of them, per press
// ((many - few) / (many - few)), so that what the first press alone costs (a page of the
// program's code or data touched for the first time) is left out.
Counts countPerPress(const std::string& tool, const Subject& subject, const std::string& before,
                     const std::vector<std::string>& keys, int few, int many) {
    const Counts fewer = countRun(tool, subject, before, keys, few);
    Counts more = countRun(tool, subject, before, keys, many);
    Counts perPress;
    const int presses = many - few;
    for (auto& [name, count] : more) {
        const auto it = fewer.find(name);
        const long long added = count - (it == fewer.end() ? 0 : it->second);
        if (added != 0) perPress[name] = (added + presses / 2) / presses;
    }
    return perPress;
}

bool haveTool(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string callsText(const Counts& calls) {
    long long total = 0;
    std::string names;
    for (const auto& [name, count] : calls) {
        if (count == 0) continue;
        total += count;
        names += (names.empty() ? "" : ", ") + name + " " + std::to_string(count);
    }
    return std::to_string(total) + (names.empty() ? "" : " (" + names + ")");
}

void countedTable(const std::vector<Subject>& subjects) {
    struct Kind {
        const char* name;
        std::string viewerBefore, otherBefore;  // pressed once after the way in
        std::vector<std::string> viewerKeys, otherKeys;
        int few, many;
    };
    const std::vector<Kind> kinds = {
        {"Down", "", "", {"\x1b[B"}, {"\x1b[B"}, 10, 60},
        {"Down at the end", "\x1b[F", "G", {"\x1b[B"}, {"\x1b[B"}, 10, 60},
        {"PgDn and PgUp", "", "", {"\x1b[6~", "\x1b[5~"}, {"\x1b[6~", "\x1b[5~"}, 5, 30},
        // The viewer's ESC after the hits leaves the search on that page, ready for the next.
        {"search", "", "", {"\x1bOP", "lantern\r", "\r", "\x1b"}, searchKeys(false), 1, 2},
    };
    const bool callgrind = haveTool("valgrind"), strace = haveTool("strace");
    if (!callgrind || !strace)
        std::printf("\n(%s not found: its figures are left out)\n", !callgrind && !strace
                                                                        ? "valgrind and strace"
                                                                    : !callgrind ? "valgrind"
                                                                                 : "strace");
    std::printf("\n| %-28s | %-34s | %-34s | %-34s |\n", "per key, counted", "docviewer", "less",
                "raw echo");
    std::printf("|%s|%s|%s|%s|\n", std::string(30, '-').c_str(), std::string(36, '-').c_str(),
                std::string(36, '-').c_str(), std::string(36, '-').c_str());
    for (const Kind& kind : kinds) {
        for (const std::string tool : {"callgrind", "strace"}) {
            if (!(tool == "callgrind" ? callgrind : strace)) continue;
            std::string cells[3];
            for (size_t s = 0; s < subjects.size(); ++s) {
                const Subject& subject = subjects[s];
                if (!subject.searches && std::string(kind.name) == "search") {
                    cells[s] = "-";
                    continue;
                }
                const std::vector<std::string>& keys =
                    subject.isViewer ? kind.viewerKeys : kind.otherKeys;
                Counts counts = countPerPress(
                    tool, subject, subject.isViewer ? kind.viewerBefore : kind.otherBefore, keys,
                    kind.few, kind.many);
                // Keys pressed together are counted per key, except the search's dialogue.
                if (keys.size() > 1 && std::string(kind.name) != "search")
                    for (auto& entry : counts)
                        entry.second = (entry.second + 1) / static_cast<long long>(keys.size());
                cells[s] = tool == "callgrind" ? std::to_string(counts.count("instructions") != 0
                                                                    ? counts.at("instructions")
                                                                    : 0)
                                               : callsText(counts);
            }
            const std::string what =
                std::string(kind.name) +
                (tool == "callgrind" ? ": user instructions" : ": system calls");
            std::printf("| %-28s | %-34s | %-34s | %-34s |\n", what.c_str(), cells[0].c_str(),
                        cells[1].c_str(), cells[2].c_str());
        }
    }
    std::printf(
        "(per key: what many keys add to a run with few of them, over the keys between; "
        "PgDn and PgUp alternate; search: the whole dialogue, all of its keys, and the "
        "viewer's ESC on the page of hits)\n");
    for (const std::string tool : {"callgrind", "strace"}) {
        if (!(tool == "callgrind" ? callgrind : strace)) continue;
        const Counts counts = countRun(tool, subjects[0], "", {}, 0, false);
        if (tool == "callgrind")
            std::printf("start to the menu and the end, user instructions: %lld\n",
                        counts.count("instructions") != 0 ? counts.at("instructions") : 0);
        else
            std::printf("start to the menu and the end, system calls: %s\n",
                        callsText(counts).c_str());
    }
}

// This program's own file, for running it as the raw echo under a tool.
std::string selfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "termbench";
}

// A program that answers every key and does nothing else: the terminal raw, each read written
// back. One poll, one read and one write a key is the least any program can spend.
int rawEcho() {
    termios saved{};
    tcgetattr(0, &saved);
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
    for (;;) {
        pollfd fd{0, POLLIN, 0};
        if (poll(&fd, 1, -1) < 0) continue;
        char buffer[4096];
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0 || write(1, buffer, static_cast<size_t>(n)) != n) break;
    }
    tcsetattr(0, TCSANOW, &saved);
    return 0;
}

// A figure of the viewer's, less's and the raw echo's (where they have one: a figure below 0 is
// none), and the viewer's as a share of less's.
void row(const char* what, double viewer, double less, double echo, int decimals = 0,
         bool echoHasIt = true) {
    char ratio[16] = "-", echoText[16] = "-", lessText[16] = "-";
    if (less > 0) std::snprintf(ratio, sizeof ratio, "%.2f", viewer / less);
    if (less >= 0) std::snprintf(lessText, sizeof lessText, "%.*f", decimals, less);
    if (echoHasIt) std::snprintf(echoText, sizeof echoText, "%.*f", decimals, echo);
    std::printf("| %-34s | %10.*f | %10s | %10s | %7s |\n", what, decimals, viewer, lessText,
                echoText, ratio);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--echo") return rawEcho();
    if (argc < 3 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "usage: termbench VIEWER DOCUMENT\n"
                     "Runs VIEWER (carrying DOCUMENT) and less -R -~ -M DOCUMENT on 80 x 25 "
                     "ptys, then each of them and a raw echo (termbench --echo, which echoes\n"
                     "its terminal's input until it ends) under callgrind and strace.\n");
        return argc < 3 ? 2 : 0;
    }
    const std::string viewer = argv[1], document = argv[2];
    const std::vector<Subject> subjects = {{{viewer}, true, true},
                                           {{"less", "-R", "-~", "-M", document}, false, true},
                                           {{selfPath(), "--echo"}, false, false}};
    const Results ours = measure(subjects[0]), theirs = measure(subjects[1]),
                  echo = measure(subjects[2]);
    std::printf("| %-34s | %10s | %10s | %10s | %7s |\n", "per key or run", "docviewer", "less",
                "raw echo", "vs less");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(12, '-').c_str(),
                std::string(9, '-').c_str());
    row("Down: bytes", ours.down.bytes, theirs.down.bytes, echo.down.bytes);
    row("PgDn: bytes", ours.pageDown.bytes, theirs.pageDown.bytes, echo.pageDown.bytes);
    row("search to a page with hits: bytes", ours.search.bytes, theirs.search.bytes, 0, 0, false);
    row("Down: CPU (us)", ours.down.cpuUs, theirs.down.cpuUs, echo.down.cpuUs);
    row("PgDn: CPU (us)", ours.pageDown.cpuUs, theirs.pageDown.cpuUs, echo.pageDown.cpuUs);
    row("search: CPU (us)", ours.search.cpuUs, theirs.search.cpuUs, 0, 0, false);
    row("Down: until quiet (ms)", ours.down.quietMs, theirs.down.quietMs, echo.down.quietMs, 2);
    row("PgDn: until quiet (ms)", ours.pageDown.quietMs, theirs.pageDown.quietMs,
        echo.pageDown.quietMs, 2);
    row("ESC: until quiet (ms)", ours.escape.quietMs, -1, echo.escape.quietMs, 2);
    row("idle 3 s: CPU (us)", ours.idleCost.cpuUs, theirs.idleCost.cpuUs, echo.idleCost.cpuUs);
    row("idle 3 s: wake-ups", static_cast<double>(ours.idleCost.wakeUps),
        static_cast<double>(theirs.idleCost.wakeUps), static_cast<double>(echo.idleCost.wakeUps));
    row("peak memory, VmHWM (kB)", static_cast<double>(ours.peakKb),
        static_cast<double>(theirs.peakKb), static_cast<double>(echo.peakKb));
    std::printf(
        "\nstart to the first full menu frame: %.0f ms in tmux, %.0f ms in a pty that answers "
        "the queries, %.0f ms in one that answers nothing\n",
        startToMenuInTmux(viewer), startToMenu(viewer, true), startToMenu(viewer, false));
    std::printf("(the viewer ran with mouse reporting on: its pty answered the mouse queries)\n");
    countedTable(subjects);
    return 0;
}
