/*
 * Runs a cupsd of the tests' own out of a temporary folder, with its socket, spool, logs and
 * settings all inside. The constructor writes the settings, forks the scheduler and sets up the
 * queue, whose jobs land in one plain file that waitForPrinted polls. While the object lives,
 * CUPS_SERVER in this process points at the private socket, so child processes inherit it; stop
 * clears it again. As the variable is shared by the whole process, two of these objects at once
 * would disturb each other.
 */
#include "tests/e2e/cups.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/e2e/tmux.h"

namespace {

// A driver whose only filter passes text through unchanged.
const char textPrinterPpd[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TEXT.PPD"
*Manufacturer: "docviewer"
*Product: "(docviewer test printer)"
*ModelName: "docviewer text printer"
*ShortNickName: "docviewer text printer"
*NickName: "docviewer text printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "text/plain 0 gziptoany"
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
)ppd";

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

}  // namespace

std::string cupsAdminCommand(const std::string& name) {
    return "/usr/sbin/" + name;
}

// dir copies folder's path, so folder must stay declared before it. What fails before the fork
// simply throws, as there is no process to end yet.
PrivateCups::PrivateCups() : folder("cups"), dir(folder.path) {
    if (access("/usr/sbin/cupsd", X_OK) != 0)
        throw std::runtime_error(
            "cupsd is not installed: the printing tests need cups and cups-client");
    // The scheduler runs filters as the lp user: it must reach the output folder.
    chmod(dir.c_str(), 0755);
    for (const char* sub : {"spool", "cache", "state", "ppd"})
        std::filesystem::create_directory(dir + "/" + sub);
    std::filesystem::create_directory(dir + "/tmp");
    // The mode is set by a separate call because the one given at creation is cut down by the
    // umask. The sticky bit keeps users from removing each other's files, as in /tmp.
    chmod((dir + "/tmp").c_str(), 01777);
    std::filesystem::create_directory(dir + "/out");
    chmod((dir + "/out").c_str(), 0777);
    socket = dir + "/cups.sock";
    printed = dir + "/out/printed";
    writeFile(dir + "/cupsd.conf",
              "Listen " + socket +
                  "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  // Anyone who reaches the private socket may set up queues: the tests also
                  // run as users other than root.
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                  "</Policy>\n");
    writeFile(dir + "/cups-files.conf",
              "ServerRoot " + dir + "\nRequestRoot " + dir + "/spool\nTempDir " + dir +
                  "/tmp\nCacheDir " + dir + "/cache\nStateDir " + dir +
                  "/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nErrorLog " + dir +
                  "/error_log\nAccessLog " + dir + "/access_log\nPageLog " + dir +
                  "/page_log\nFileDevice Yes\nPrintcap " + dir + "/printcap\n");
    writeFile(dir + "/text.ppd", textPrinterPpd);

    scheduler = fork();
    if (scheduler == 0) {
        // -f keeps cupsd in the foreground, so the forked process stays the scheduler itself and
        // its id is the one stop can signal and wait for.
        execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir + "/cupsd.conf").c_str(), "-s",
              (dir + "/cups-files.conf").c_str(), nullptr);
        // Reached only if cupsd could not be started. _exit leaves at once, without running the
        // exit handlers copied from the test process.
        _exit(127);
    }
    try {
        makeQueue();
    } catch (...) {
        stop();  // a destructor does not run for a half-made scheduler
        throw;
    }
}

// Needs the scheduler already forked. The variable is set first because both lpadmin calls find
// the private scheduler through it.
void PrivateCups::makeQueue() {
    setenv("CUPS_SERVER", socket.c_str(), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The socket file appears once the scheduler listens. After ten seconds the loop gives up
    // without an error of its own, and a scheduler that never came shows as lpadmin's failure
    // below.
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int status = 0;
    runCommand({cupsAdminCommand("lpadmin"), "-p", "textq", "-E", "-v", "file://" + printed, "-P",
                dir + "/text.ppd"},
               &status);
    if (status != 0) throw std::runtime_error("lpadmin could not make the test queue");
    runCommand({cupsAdminCommand("lpadmin"), "-d", "textq"}, &status);
    if (status != 0) throw std::runtime_error("lpadmin could not make the test queue the default");
}

PrivateCups::~PrivateCups() {
    stop();
}

// May be called twice: the id is set to -1 once the process has been waited for, so a later call
// signals nothing. The wait also keeps the ended scheduler from staying behind as a zombie.
void PrivateCups::stop() {
    if (scheduler > 0) {
        kill(scheduler, SIGTERM);
        waitpid(scheduler, nullptr, 0);
        scheduler = -1;
    }
    unsetenv("CUPS_SERVER");
}

std::string PrivateCups::waitForPrinted(const std::string& want) {
    // A job's file grows as the scheduler writes it, and the queue may say it is idle before
    // the job has even come: the bytes are what count.
    const auto until = std::chrono::steady_clock::now() + patience;
    std::string got;
    // The file is read at least once, even with no patience left. Reading it whole each time means
    // a half-written job just fails the comparison and is tried again.
    do {
        got = readFile(printed);
        if (got == want) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    // The ends of both strings are given, so the search stops at the shorter one: "abc" against
    // "abcd" differs at byte 3.
    const auto differ = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    return "printed " + std::to_string(got.size()) + " bytes of " + std::to_string(want.size()) +
           ", the first difference at byte " + std::to_string(differ.first - got.begin()) + "\n" +
           readFile(dir + "/error_log");
}
