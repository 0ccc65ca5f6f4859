// Printing through the print spooler, with stand-ins for the spooler's commands first on PATH:
// every command bounded, every wait with the keyboard live, every client's processes ended.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/backend.h"
#include "platform/cleanup.h"
#include "platform/printing/job.h"
#include "tests/support/fakebackend.h"
#include "tests/support/files.h"

namespace {

// Spooler commands of the test's own, found before the real ones.
struct FakeCommands {
    TempDir dir{"spooler"};
    std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    FakeCommands() {
        setenv("PATH", (dir.path + ":/usr/bin:/bin").c_str(), 1);
        resetFakeBackEnd();
        fake.realClock = true;
        // A question to the spooler is bounded at 300 ms here, a job at 3 s.
        setPrintLimits({300, 3000});
    }
    ~FakeCommands() { setenv("PATH", savedPath.c_str(), 1); }
    void script(const std::string& name, const std::string& body) const {
        const std::string path = dir.path + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0700);
    }
    std::string file(const std::string& name) const { return dir.path + "/" + name; }
};

bool running(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    return !stat.empty() && stat.find(") Z ") == std::string::npos;
}

// The pid a script wrote into the file, once it has.
pid_t pidIn(const std::string& file) {
    for (int i = 0; i < 3000; ++i) {
        const std::string pid = readFile(file);
        if (!pid.empty() && pid.back() == '\n') return static_cast<pid_t>(std::stoi(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

bool endsWithin(pid_t pid, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (running(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !running(pid);
}

long residentKb() {
    std::istringstream status(readFile("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

TEST(Spooler, AClientThatLeavesBeforeReadingIsAFailedJobAndNoSignal) {
    const FakeCommands commands;
    commands.script("lp", "echo $$ > " + commands.file("lp.pid") + "\nexit 0\n");
    ASSERT_EQ(initialisePrinter(), printerReadyStatus);
    ASSERT_TRUE(endsWithin(pidIn(commands.file("lp.pid")), std::chrono::seconds(30)));
    // Nobody reads the pipe any more: the write fails, and the program goes on.
    EXPECT_FALSE(writeToPrinter("\r", 1));
    EXPECT_EQ(finishPrinting(), PrintEnd::failed);
}

// A spooler that answers without end is a printer that is not ready, in bounded memory.
TEST(Spooler, AnAnswerWithoutEndIsNoAnswer) {
    const FakeCommands commands;
    commands.script("lp", "cat > /dev/null\n");
    commands.script("lpstat", "exec yes 'system default destination: fake'\n");
    const long before = residentKb();
    EXPECT_EQ(printerStatus(), printerTimeOut);
    EXPECT_LT(residentKb() - before, 4096) << "kB grown";
}

// The readiness check is bounded as a whole: a silent spooler is asked once, not three times
// its bound.
TEST(Spooler, TheReadinessCheckIsBoundedAsAWhole) {
    const FakeCommands commands;
    commands.script("lp", "cat > /dev/null\n");
    commands.script("lpstat",
                    "echo $1 >> " + commands.file("asked") +
                        "\ncase \"$1\" in\n-d) echo 'system default destination: fake';;\n"
                        "*) exec sleep 1000;;\nesac\n");
    EXPECT_EQ(printerStatus(), printerIoError);
    EXPECT_EQ(readFile(commands.file("asked")), "-d\n-p\n");
}

// A client that closes its output and keeps running is waited for with the keyboard live, and
// without a busy loop: a Ctrl+X typed meanwhile ends it and everything it started.
TEST(Spooler, CtrlXEndsAClientThatKeepsRunningWithItsChildren) {
    const FakeCommands commands;
    commands.script("lp", "exec >&-\nsleep 1000 &\necho $! > " + commands.file("child.pid") +
                              "\necho $$ > " + commands.file("lp.pid") +
                              "\ncat > /dev/null\nwait\n");
    ASSERT_EQ(initialisePrinter(), printerReadyStatus);
    ASSERT_TRUE(writeToPrinter("\rline\n\r\f", 9));
    const pid_t lp = pidIn(commands.file("lp.pid")), child = pidIn(commands.file("child.pid"));
    fake.arrivals = {{"x"}, {"\x18"}};
    EXPECT_EQ(finishPrinting(), PrintEnd::cancelled);
    EXPECT_LT(fake.waits, 20);
    EXPECT_TRUE(endsWithin(lp, std::chrono::seconds(30)));
    EXPECT_TRUE(endsWithin(child, std::chrono::seconds(30))) << "the client's child outlived it";
    EXPECT_EQ(readKeyByte(), 'x');
}

// An ending signal's cleanup ends a running client with its whole process group.
TEST(Spooler, TheCleanupOfAnEndingSignalEndsTheClientsGroup) {
    const FakeCommands commands;
    commands.script("lp", "sleep 1000 &\necho $! > " + commands.file("child.pid") + "\necho $$ > " +
                              commands.file("lp.pid") + "\ncat > /dev/null\nwait\n");
    ASSERT_EQ(initialisePrinter(), printerReadyStatus);
    const pid_t lp = pidIn(commands.file("lp.pid")), child = pidIn(commands.file("child.pid"));
    runCleanupSteps();
    EXPECT_TRUE(endsWithin(lp, std::chrono::seconds(30)));
    EXPECT_TRUE(endsWithin(child, std::chrono::seconds(30)));
    EXPECT_EQ(finishPrinting(), PrintEnd::failed);
}

// What a client put into a session of its own is not of its group, and outlives it; it does
// not outlive the viewer, nor a job cancelled.
TEST(Spooler, WhatAClientPutInASessionOfItsOwnEndsWithTheViewer) {
    const FakeCommands commands;
    // The client goes on only once its child is in a session of its own, out of its group.
    const std::string stray = "setsid sh -c 'echo $$ > " + commands.file("stray.pid") +
                              "; exec sleep 1000' </dev/null >/dev/null 2>&1 &\n"
                              "until [ -s " +
                              commands.file("stray.pid") + " ]; do sleep 0.01; done\n";
    commands.script("lp", stray + "cat > /dev/null\n");
    ASSERT_EQ(initialisePrinter(), printerReadyStatus);
    ASSERT_TRUE(writeToPrinter("\rline\n\r\f", 9));
    EXPECT_EQ(finishPrinting(), PrintEnd::printed);
    const pid_t printed = pidIn(commands.file("stray.pid"));
    ASSERT_GT(printed, 0);
    EXPECT_TRUE(running(printed)) << "a printed job's helper may finish its work";
    runCleanupSteps();  // as every way out of the viewer does
    EXPECT_TRUE(endsWithin(printed, std::chrono::seconds(30)));

    std::remove(commands.file("stray.pid").c_str());
    commands.script("lp", stray + "cat > /dev/null\nexec sleep 1000\n");
    ASSERT_EQ(initialisePrinter(), printerReadyStatus);
    ASSERT_TRUE(writeToPrinter("\rline\n\r\f", 9));
    const pid_t cancelled = pidIn(commands.file("stray.pid"));
    ASSERT_GT(cancelled, 0);
    fake.arrivals = {{"\x18"}};
    EXPECT_EQ(finishPrinting(), PrintEnd::cancelled);
    EXPECT_TRUE(endsWithin(cancelled, std::chrono::seconds(30)));
}

// A Ctrl+X typed while the spooler is asked whether it is ready ends the question at once, and
// printing with it: no printer fault to tell.
TEST(Spooler, CtrlXEndsTheReadinessCheck) {
    const FakeCommands commands;
    setPrintLimits({120000, 3000});  // a check no test outlasts
    commands.script("lp", "cat > /dev/null\n");
    commands.script("lpstat", "exec sleep 1000\n");
    fake.arrivals = {{"x"}, {"\x18"}};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(printerStatus(), printerTimeOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60))
        << "the check waited for its bound";
    EXPECT_TRUE(printerStatusCancelled());
    EXPECT_FALSE(printerStatusCancelled()) << "the Ctrl+X is taken once";
    EXPECT_EQ(readKeyByte(), 'x') << "other keys stay waiting";
}

// A client slower than the program is waited for: a document larger than the pipe reaches it
// whole.
TEST(Spooler, AFullPipeWaitsForTheClient) {
    const FakeCommands commands;
    commands.script("lp", "sleep 0.3\nexec cat > " + commands.file("printed") + "\n");
    ASSERT_EQ(initialisePrinter(), printerReadyStatus);
    const std::string line(79, 'x');
    std::string sent;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(writeToPrinter((line + "\n").data(), 80)) << "line " << i;
        sent += line + "\n";
    }
    EXPECT_EQ(finishPrinting(), PrintEnd::printed);
    EXPECT_EQ(readFile(commands.file("printed")).size(), sent.size());
}

// While the program waits for a client slower than itself, a Ctrl+X ends the job before the
// client has it, and stays for the program, which stops sending lines; another key is only a
// key: the job goes on and is printed.
TEST(Spooler, CtrlXWhileTheClientIsSlowCancelsAndOtherKeysDoNot) {
    for (const bool cancel : {true, false}) {
        const FakeCommands commands;
        commands.script("lp", "echo $$ > " + commands.file("lp.pid") + "\nsleep 0.5\nexec cat > " +
                                  commands.file("printed") + "\n");
        ASSERT_EQ(initialisePrinter(), printerReadyStatus);
        const pid_t lp = pidIn(commands.file("lp.pid"));
        fake.arrivals = {{cancel ? "\x18" : "q"}};
        const std::string line(79, 'x');
        bool taken = true;
        for (int i = 0; i < 3000 && taken && !keyIsWaiting(24); ++i)
            taken = writeToPrinter((line + "\n").data(), 80);
        EXPECT_TRUE(taken) << cancel;
        EXPECT_EQ(finishPrinting(), cancel ? PrintEnd::cancelled : PrintEnd::printed) << cancel;
        EXPECT_TRUE(endsWithin(lp, std::chrono::seconds(30)));
        EXPECT_EQ(readKeyByte(), cancel ? 24 : 'q');
        EXPECT_EQ(readFile(commands.file("printed")).empty(), cancel) << cancel;
    }
}

// A queue that is there but disabled, or that refuses jobs, is a printer that is not ready.
TEST(Spooler, ADisabledOrRefusingQueueIsNotReady) {
    // lpstat as a spooler with the default queue fake answers: -p its state, -a its jobs.
    const auto lpstat = [](const std::string& printers, const std::string& accepting) {
        std::string script = "case \"$1\" in\n-d) echo 'system default destination: fake';;\n";
        script.append("-p) echo '").append(printers).append("';;\n");
        script.append("-a) echo '").append(accepting).append("';;\nesac\n");
        return script;
    };
    const std::string disabled = "printer fake disabled since today -\n\treason unknown";
    const std::string idle = "printer fake is idle.  enabled since today";
    const std::string accepts = "fake accepting requests since today";
    struct Case {
        std::string printers, accepting;
        uint8_t status;
    };
    for (const Case& c : {Case{disabled, accepts, printerIoError},
                          Case{idle, "fake not accepting requests since today -", printerIoError},
                          Case{idle, accepts, printerReadyStatus}}) {
        const FakeCommands commands;
        commands.script("lp", "cat > /dev/null\n");
        commands.script("lpstat", lpstat(c.printers, c.accepting));
        EXPECT_EQ(printerStatus(), c.status) << c.printers << " / " << c.accepting;
    }
}
