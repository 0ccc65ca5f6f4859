// The print spooler as the terminal back-end drives it, with stand-ins for the spooler's
// commands first on PATH, and a terminal of the test's own around it.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/backend.h"
#include "platform/terminal/terminal.h"
#include "tests/support/files.h"

// What the spooler needs of the terminal: nothing is shown, no key is typed.
void presentPage() {}

bool waitForTerminalOr(int fd, int timeoutMs) {
    pollfd in{fd, POLLIN, 0};
    return poll(&in, 1, timeoutMs) > 0;
}

bool takeWaitingKey(uint8_t) {
    return false;
}

namespace {

// Spooler commands of the test's own, found before the real ones.
struct FakeCommands {
    TempDir dir{"spooler"};
    std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    FakeCommands() { setenv("PATH", (dir.path + ":/usr/bin:/bin").c_str(), 1); }
    ~FakeCommands() { setenv("PATH", savedPath.c_str(), 1); }
    void script(const std::string& name, const std::string& body) const {
        const std::string path = dir.path + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0700);
    }
};

// Whether the process that wrote its pid into the file has ended.
bool ended(const std::string& pidFile) {
    const std::string pid = readFile(pidFile);
    if (pid.empty()) return false;
    const std::string stat = readFile("/proc/" + std::to_string(std::stoi(pid)) + "/stat");
    return stat.empty() || stat.find(") Z ") != std::string::npos;
}

}  // namespace

TEST(Spooler, AClientThatLeavesBeforeReadingIsAFailedJobAndNoSignal) {
    const FakeCommands fake;
    const std::string pidFile = fake.dir.path + "/lp.pid";
    fake.script(
        "lp", "echo $$ > " + pidFile + ".new && mv " + pidFile + ".new " + pidFile + "\nexit 0\n");
    ASSERT_EQ(initialisePrinter(), printerReadyStatus);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended(pidFile) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ended(pidFile));
    // Nobody reads the pipe any more: the write fails, and the program goes on.
    EXPECT_FALSE(writeToPrinter("\r", 1));
    EXPECT_EQ(finishPrinting(), PrintEnd::failed);
}
