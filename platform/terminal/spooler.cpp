// The printer of a Unix machine: its print spooler, reached through the standard client
// (lp, else lpr), started directly with fixed arguments and never through a shell.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/printer.h"

extern char** environ;

namespace {

struct Job {
    pid_t pid = -1;
    int input = -1;
    bool failed = false;
};
Job job;

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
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

bool waitForSuccess(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a spooler command says; empty when it could not run.
std::string ask(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    const pid_t pid = spawn(argv, -1, out[1]);
    close(out[1]);
    std::string answer;
    char buffer[1024];
    for (ssize_t n; pid > 0 && (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (pid > 0) waitForSuccess(pid);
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
    int in[2];
    if (name.empty() || pipe2(in, O_CLOEXEC) != 0) return printerIoError;
    // Plain text, so that the spooler formats it for whatever printer it has.
    const std::vector<std::string> argv =
        name == "lp" ? std::vector<std::string>{"lp",        "-s", "-t",
                                                "docviewer", "-o", "document-format=text/plain"}
                     : std::vector<std::string>{"lpr", "-T", "docviewer", "-o",
                                                "document-format=text/plain"};
    job = Job{};
    job.pid = spawn(argv, in[0], -1);
    close(in[0]);
    if (job.pid < 0) {
        close(in[1]);
        return printerIoError;
    }
    job.input = in[1];
    return printerReadyStatus;
}

bool writeToPrinter(const char* bytes, size_t length) {
    while (!job.failed && length > 0) {
        const ssize_t n = write(job.input, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) job.failed = true;  // the client went away (EPIPE): the job is lost
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
        }
    }
    return !job.failed;
}

bool finishPrinting() {
    if (job.input >= 0) close(job.input);
    const bool accepted = job.pid > 0 && waitForSuccess(job.pid) && !job.failed;
    job = Job{};
    return accepted;
}
