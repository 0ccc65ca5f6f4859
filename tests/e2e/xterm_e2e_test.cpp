// The viewer in a real xterm on a virtual X display: a terminal smaller than the page is asked
// to grow to it, and given its own size back on the way out.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

// Whether check comes true within a generous time, looked at every 20 ms.
bool eventually(const std::function<bool()>& check) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return check();
}

pid_t spawn(const std::vector<std::string>& argv) {
    // Made before the fork: the child only calls what is safe there.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// A process group started here, ended with the test however it ends: asked first, so that the
// X server takes its socket and lock file with it.
struct Started {
    pid_t pid;
    ~Started() {
        kill(-pid, SIGTERM);
        if (!eventually([&] { return waitpid(pid, nullptr, WNOHANG) == pid; })) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The process whose command line is exactly command, or 0.
pid_t processRunning(const std::string& command) {
    const Ran found = run({"pgrep", "-x", "-f", command});
    return found.status == 0 ? static_cast<pid_t>(std::stol(found.out)) : 0;
}

}  // namespace

TEST(ViewerInXterm, An80By24TerminalGrowsToThePageAndIsGivenItsSizeBack) {
    TempDir dir;
    const std::string display = ":" + std::to_string(100 + getpid() % 800);
    const Started server{
        spawn({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"})};
    ASSERT_TRUE(eventually([&] { return fs::exists("/tmp/.X11-unix/X" + display.substr(1)); }));
    // A copy of the viewer of its own name, to be found by it.
    const std::string viewer = dir.path + "/viewer";
    fs::copy_file(VIEWER, viewer);
    // The terminal stays open after the viewer, so that its size can be looked at: the terminal
    // takes its time to act on the request that gives its size back.
    const std::string script = "stty size >" + dir.path + "/before; " + viewer + "; sleep 60";
    const Started terminal{spawn({"xterm", "-display", display, "-geometry", "80x24", "-xrm",
                                  "XTerm*allowWindowOps: true", "-e", "sh", "-c", script})};
    pid_t running = 0;
    ASSERT_TRUE(eventually([&] { return (running = processRunning(viewer)) != 0; }));
    const std::string pty = fs::read_symlink("/proc/" + std::to_string(running) + "/fd/0");
    EXPECT_TRUE(eventually([&] {
        return run({"stty", "-F", pty, "size"}).out == "25 80\n";
    })) << run({"stty", "-F", pty, "size"}).out;
    kill(running, SIGTERM);
    ASSERT_TRUE(eventually([&] { return processRunning(viewer) == 0; }));
    EXPECT_TRUE(eventually([&] {
        return run({"stty", "-F", pty, "size"}).out == "24 80\n";
    })) << run({"stty", "-F", pty, "size"}).out;
    EXPECT_EQ(readFile(dir.path + "/before"), "24 80\n");
}
