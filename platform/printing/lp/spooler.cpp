// The printer of a Unix machine: its print spooler, reached through the standard client
// (lp, else lpr), started directly with fixed arguments and never through a shell. Every
// command runs in a process group of its own, ended as a group on every way out, and every
// wait for one is bounded and keeps the keyboard live.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/cleanup.h"
#include "platform/core/core.h"
#include "platform/printing/spooler.h"
#include "platform/programname.h"

extern char** environ;

namespace {

// What a spooler command may say: an answer longer than any lpstat gives is no answer.
constexpr size_t longestAnswer = 64 << 10;

// The process group of the command running now (a question or the job), for the cleanup a
// signal runs; 0 when none runs.
volatile sig_atomic_t runningGroup = 0;

// What a client put out of its process group (a session of its own) comes back to the viewer,
// a subreaper, when its parent ends: its children are then the client's leftovers, since the
// viewer starts nothing else. Each is ended with its group and reaped, until none is left (an
// ended one's children come back in turn); safe in a signal handler.
void endStrays() {
#ifdef __linux__
    char path[64] = "/proc/self/task/";
    size_t length = std::strlen(path);
    char digits[16];
    size_t count = 0;
    for (auto pid = static_cast<unsigned long>(getpid()); pid > 0 && count < sizeof digits;
         pid /= 10)
        digits[count++] = static_cast<char>('0' + pid % 10);
    while (count > 0) path[length++] = digits[--count];
    std::memcpy(path + length, "/children", sizeof "/children");
    for (int round = 0; round < 64; ++round) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        char list[512];
        const ssize_t n = read(fd, list, sizeof list);
        close(fd);
        bool any = false;
        pid_t pid = 0;
        for (ssize_t i = 0; i <= n; ++i) {
            if (i < n && list[i] >= '0' && list[i] <= '9') {
                pid = pid * 10 + (list[i] - '0');
                continue;
            }
            if (pid > 0) {
                kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                any = true;
            }
            pid = 0;
        }
        if (!any) return;
    }
#endif
}

void endRunningGroup() {
    if (runningGroup > 0) kill(-static_cast<pid_t>(runningGroup), SIGKILL);
    endStrays();
}

// A child's end, seen by the waits: the SIGCHLD handler makes this pipe readable.
int childEnded[2] = {-1, -1};

void onChildEnd(int) {
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = write(childEnded[1], "c", 1);
    errno = saved;
}

// A pipe whose ends are closed in the programs started, and do not block where asked.
bool openPipe(int ends[2], bool nonBlocking) {
    if (pipe(ends) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        fcntl(ends[i], F_SETFD, FD_CLOEXEC);
        if (nonBlocking) fcntl(ends[i], F_SETFL, O_NONBLOCK);
    }
    return true;
}

bool prepare() {
    if (childEnded[0] >= 0) return true;
    if (!openPipe(childEnded, true)) return false;
    struct sigaction action {};
    action.sa_handler = onChildEnd;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);
#ifdef __linux__
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    // A client that goes away before it has read the document is a failed job: its pipe's
    // refusal must come back as an error, not end the program.
    signal(SIGPIPE, SIG_IGN);
    addCleanupStep(endRunningGroup);
    return true;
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

// Starts argv in a process group of its own, with its standard input from inputFd and its
// standard output into outputFd (-1: /dev/null) and its errors to /dev/null: nothing it says
// reaches the screen.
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
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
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
    if (pid > 0) runningGroup = pid;
    return pid;
}

void drainChildEnded() {
    char drain[64];
    while (read(childEnded[0], drain, sizeof drain) > 0) {
    }
}

// The child's group ended, and the child reaped: what it left running, in its group or put
// out of it, ends with it.
int endGroup(pid_t pid) {
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    runningGroup = 0;
    endStrays();
    return status;
}

// The child's exit status once it has ended, or -1 while it runs.
int ended(pid_t pid) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done < 0 && errno != EINTR) {
        runningGroup = 0;  // not a child of ours any more: a failure
        return 1;
    }
    if (done != pid) return -1;
    kill(-pid, SIGKILL);
    runningGroup = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Waits, with the keyboard live, for the child to end until the deadline: its exit status, or
// -1 when it did not end in time or the reader asked to stop (its group is then ended).
int reap(pid_t pid, int64_t deadline) {
    for (;;) {
        const int status = ended(pid);
        if (status >= 0) return status;
        if (clockMs() >= deadline || spoolerCancelAsked()) {
            endGroup(pid);
            return -1;
        }
        if (waitWithKeysLive({childEnded[0], false}, deadline)) drainChildEnded();
    }
}

// What a spooler command says, up to longestAnswer, within the deadline; empty when it could
// not run, did not answer in time or the reader asked to stop.
std::string ask(const std::vector<std::string>& argv, int64_t deadline) {
    int out[2];
    if (clockMs() >= deadline || spoolerCancelAsked() || !prepare() || !openPipe(out, false))
        return "";
    const pid_t pid = spawn(argv, -1, out[1]);
    close(out[1]);
    // Only this end waits with the keyboard live; the command writes as it always does.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string answer;
    bool closed = false;
    while (pid > 0 && !closed && answer.size() <= longestAnswer && clockMs() < deadline &&
           !spoolerCancelAsked()) {
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) answer.append(buffer, static_cast<size_t>(n));
        closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
        if (n < 0 && errno == EAGAIN) waitWithKeysLive({out[0], false}, deadline);
    }
    close(out[0]);
    if (!closed) answer.clear();  // too long, or too late
    if (pid > 0) reap(pid, closed ? deadline : clockMs());
    return answer;
}

// The default destination, from "system default destination: NAME".
std::string defaultDestination(int64_t deadline) {
    const std::string answer = ask({"lpstat", "-d"}, deadline);
    const std::string label = "system default destination: ";
    const size_t at = answer.find(label);
    if (at == std::string::npos) return "";
    const size_t start = at + label.size();
    return answer.substr(start, answer.find_first_of("\r\n", start) - start);
}

bool destinationTakesJobs(const std::string& name, int64_t deadline) {
    // Exit codes alone say little: lpstat exits 0 when no scheduler runs at all.
    const std::string printers = ask({"lpstat", "-p", name}, deadline);
    const std::string accepting = ask({"lpstat", "-a", name}, deadline);
    const bool enabled = printers.find("printer " + name + " ") != std::string::npos &&
                         printers.find("disabled") == std::string::npos;
    const bool accepts = accepting.find(name + " accepting requests") != std::string::npos;
    return enabled && accepts;
}

struct Job {
    pid_t pid = -1;
    int input = -1;  // the client's standard input: the document
};
Job job;

void closeInput() {
    if (job.input >= 0) close(job.input);
    job.input = -1;
}

}  // namespace

uint8_t spoolerStatus(int64_t deadline) {
    if (client().empty()) return printerIoError;
    const std::string destination = defaultDestination(deadline);
    if (destination.empty()) return printerTimeOut;
    return destinationTakesJobs(destination, deadline) ? printerReadyStatus : printerIoError;
}

bool spoolerOpen() {
    const std::string name = client();
    int in[2];
    if (name.empty() || !prepare() || !openPipe(in, false)) return false;
    // Plain text, so that the spooler formats it for whatever printer it has; the job named
    // as the viewer is.
    const std::vector<std::string> argv =
        name == "lp" ? std::vector<std::string>{"lp",          "-s", "-t",
                                                programName(), "-o", "document-format=text/plain"}
                     : std::vector<std::string>{"lpr", "-T", programName(), "-o",
                                                "document-format=text/plain"};
    job = Job{};
    job.pid = spawn(argv, in[0], -1);
    close(in[0]);
    if (job.pid < 0) {
        close(in[1]);
        return false;
    }
    // The document goes out as the client takes it, the keyboard live while it does not.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    job.input = in[1];
    return true;
}

SpoolerStep spoolerWrite(const char*& bytes, size_t& length) {
    while (length > 0) {
        const ssize_t n = write(job.input, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            return spoolerWorking({job.input, true});
        } else if (n < 0 && errno != EINTR) {
            return spoolerFailed();  // gone (EPIPE): the job is lost
        }
    }
    return spoolerDone();
}

// The client hands the job on once it has read the document to its end.
SpoolerStep spoolerFinish() {
    closeInput();
    drainChildEnded();
    const int status = ended(job.pid);
    if (status < 0) return spoolerWorking({childEnded[0], false});
    job.pid = -1;
    return status == 0 ? spoolerDone() : spoolerFailed();
}

// The client ended before it hands the job on: nothing is printed.
void spoolerAbort() {
    closeInput();
    if (job.pid > 0) endGroup(job.pid);
    job.pid = -1;
}
