/*
 * Starts a program with its three standard streams on pipes, then serves the pipes from one poll
 * loop in the parent. The loop ends when both outputs have reached end of file, and only then is
 * the child reaped and its status worked out. runCommand goes through run with empty input and
 * drops the error output.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

Ran run(const std::vector<std::string>& argv, const std::string& input) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 leaves close-on-exec off on the copies, so the program keeps 0, 1 and 2 while the
        // pipe descriptors themselves close at exec. A stray write end would hold off end of file.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A program may end without reading its input. With SIGPIPE ignored the write fails and the
    // loop closes the pipe, where the default action would kill the test process.
    std::signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    if (input.empty()) close(in[1]);
    Ran ran{0, "", ""};
    // poll skips an entry whose descriptor is negative, which is how a finished stream leaves the
    // set.
    pollfd fds[3] = {
        {out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {input.empty() ? -1 : in[1], POLLOUT, 0}};
    for (int open = 2; open > 0;) {
        poll(fds, 3, -1);
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? ran.out : ran.err).append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == input.size()) {
                close(in[1]);
                fds[2].fd = -1;
            }
        }
    }
    if (fds[2].fd >= 0) close(in[1]);
    int waited = 0;
    waitpid(pid, &waited, 0);
    // A program ended by SIGINT, signal 2, gives 130, as a shell reports it.
    ran.status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
    return ran;
}

std::string runCommand(const std::vector<std::string>& argv, int* status) {
    const Ran ran = run(argv);
    if (status != nullptr) *status = ran.status;
    return ran.out;
}
