// The printer of a Unix machine: its print spooler, reached through the standard client
// (lp, else lpr), started directly with fixed arguments and never through a shell.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/programname.h"
#include "platform/terminal/terminal.h"

extern char** environ;

namespace {

constexpr uint8_t ctrlX = 24;

// Every spooler command is bounded: a spooler that does not answer is a printer not ready,
// never a frozen screen. The tests shorten the bounds with DOCVIEWER_SPOOLER_LIMITS=ASK,JOB
// (milliseconds), so that none of them waits seconds for a spooler that is silent on purpose.
struct Limits {
    int askMs = 3000;   // a question: lpstat
    int jobMs = 30000;  // a job: lp, from its start until it has handed the job on
};

const Limits& limits() {
    static const Limits bounds = [] {
        Limits read;
        if (const char* given = std::getenv("DOCVIEWER_SPOOLER_LIMITS")) {
            int ask = 0, job = 0;
            if (std::sscanf(given, "%d,%d", &ask, &job) == 2 && ask > 0 && job > 0)
                read = {ask, job};
        }
        return read;
    }();
    return bounds;
}

struct Job {
    pid_t pid = -1;
    int input = -1;  // the client's standard input: the document
    int ended = -1;  // the client's standard output, which closes when the client ends
    bool shown = false;
    bool failed = false;
};
Job job;

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int msUntil(int64_t deadline) {
    const int64_t left = deadline - nowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        std::string file = dirs.substr(start, end - start);
        if (!file.empty() && access((file.append("/").append(name)).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string client() {
    if (onPath("lp")) return "lp";
    if (onPath("lpr")) return "lpr";
    return "";
}

// The environment with LC_ALL=C, so that the spooler's answers can be read.
std::vector<char*> plainEnvironment(std::vector<std::string>& storage) {
    storage.clear();
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("LC_ALL=", 0) != 0) storage.emplace_back(*e);
    storage.emplace_back("LC_ALL=C");
    std::vector<char*> pointers;
    pointers.reserve(storage.size() + 1);
    for (std::string& entry : storage) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts argv with its standard input from inputFd (-1: /dev/null), its standard output into
// outputFd (-1: /dev/null) and its errors to /dev/null: nothing it says reaches the screen.
pid_t spawn(const std::vector<std::string>& argv, int inputFd, int outputFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> storage;
    std::vector<char*> env = plainEnvironment(storage);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Reads what the descriptor gives until it closes (true) or the deadline passes (false).
bool readUntilClosed(int fd, int64_t deadline, std::string* into) {
    char buffer[1024];
    for (;;) {
        pollfd in{fd, POLLIN, 0};
        const int ready = poll(&in, 1, msUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        if (into != nullptr) into->append(buffer, static_cast<size_t>(n));
    }
}

// Waits for a child that has closed its output, which it does as it ends; one still there at
// the deadline is killed. True when it ended with status 0.
bool reap(pid_t pid, int64_t deadline) {
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        if (nowMs() >= deadline) break;
        poll(nullptr, 0, 5);  // the moment between closing its output and ending
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

void end(pid_t pid) {
    kill(pid, SIGKILL);
    reap(pid, nowMs());
}

// What a spooler command says; empty when it could not run or did not answer in time.
std::string ask(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    const pid_t pid = spawn(argv, -1, out[1]);
    close(out[1]);
    std::string answer;
    const int64_t deadline = nowMs() + limits().askMs;
    if (pid > 0 && !readUntilClosed(out[0], deadline, &answer)) {
        answer.clear();
        end(pid);
    } else if (pid > 0) {
        reap(pid, deadline);
    }
    close(out[0]);
    return answer;
}

// The default destination, from "system default destination: NAME".
std::string defaultDestination() {
    const std::string answer = ask({"lpstat", "-d"});
    const std::string label = "system default destination: ";
    const size_t at = answer.find(label);
    if (at == std::string::npos) return "";
    const size_t start = at + label.size();
    return answer.substr(start, answer.find_first_of("\r\n", start) - start);
}

bool destinationTakesJobs(const std::string& name) {
    // Exit codes alone say little: lpstat exits 0 when no scheduler runs at all.
    const std::string printers = ask({"lpstat", "-p", name});
    const std::string accepting = ask({"lpstat", "-a", name});
    const bool enabled = printers.find("printer " + name + " ") != std::string::npos &&
                         printers.find("disabled") == std::string::npos;
    const bool accepts = accepting.find(name + " accepting requests") != std::string::npos;
    return enabled && accepts;
}

}  // namespace

uint8_t printerStatus() {
    if (client().empty()) return printerIoError;
    const std::string destination = defaultDestination();
    if (destination.empty()) return printerTimeOut;
    return destinationTakesJobs(destination) ? printerReadyStatus : printerIoError;
}

uint8_t initialisePrinter() {
    const std::string name = client();
    int in[2], out[2];
    if (name.empty() || pipe2(in, O_CLOEXEC) != 0) return printerIoError;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return printerIoError;
    }
    // Plain text, so that the spooler formats it for whatever printer it has; the job named
    // as the viewer is.
    const std::vector<std::string> argv =
        name == "lp" ? std::vector<std::string>{"lp",          "-s", "-t",
                                                programName(), "-o", "document-format=text/plain"}
                     : std::vector<std::string>{"lpr", "-T", programName(), "-o",
                                                "document-format=text/plain"};
    // A client that goes away before it has read the document is a failed job: its pipe's
    // refusal must come back as an error, not end the program.
    signal(SIGPIPE, SIG_IGN);
    job = Job{};
    job.pid = spawn(argv, in[0], out[1]);
    close(in[0]);
    close(out[1]);
    if (job.pid < 0) {
        close(in[1]);
        close(out[0]);
        return printerIoError;
    }
    // A whole document fits into the pipe; a client that stops reading fails the job instead
    // of holding the viewer.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    job.input = in[1];
    job.ended = out[0];
    return printerReadyStatus;
}

bool writeToPrinter(const char* bytes, size_t length) {
    // The notice is on screen before the first byte goes out.
    if (!job.shown) presentPage();
    job.shown = true;
    // Not writeAll, which would wait for a client that has stopped reading.
    while (!job.failed && length > 0) {
        const ssize_t n = write(job.input, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) job.failed = true;  // gone (EPIPE) or not reading (EAGAIN): the job is lost
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
        }
    }
    return !job.failed;
}

// Waits for the client to end, with the keyboard live: Ctrl+X ends the client before it
// hands the job on, so nothing is printed.
PrintEnd finishPrinting() {
    if (job.pid < 0) return PrintEnd::failed;
    close(job.input);
    const int64_t deadline = nowMs() + limits().jobMs;
    PrintEnd result = PrintEnd::failed;
    for (bool closed = false; !closed;) {
        if (takeWaitingKey(ctrlX)) {
            result = PrintEnd::cancelled;
            end(job.pid);
            break;
        }
        if (nowMs() >= deadline) {
            end(job.pid);
            break;
        }
        if (waitForTerminalOr(job.ended, msUntil(deadline))) {
            char drain[256];
            const ssize_t n = read(job.ended, drain, sizeof drain);
            closed = n == 0 || (n < 0 && errno != EINTR);
        }
        if (closed)
            result = reap(job.pid, deadline) && !job.failed ? PrintEnd::printed : PrintEnd::failed;
    }
    close(job.ended);
    job = Job{};
    return result;
}
