#include "app/printing.h"

#include <gtest/gtest.h>

#include "app/viewer.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/scripted/scripted.h"
#include "tests/support/fixtures.h"
#include "tests/support/goldenscreen.h"

namespace {

std::vector<uint8_t> page() {
    return std::vector<uint8_t>(textPage, textPage + pageBytes);
}

// Keys typed while the lines go out, each line taking a frame's time.
std::string printedWith(const std::vector<std::string>& lines, const std::string& typed = "") {
    startWithDocument(lines);
    machine.clockStepMs = 16;
    scriptKeysTypedAhead(typed);
    printDocument();
    return machine.printed;
}

}  // namespace

TEST(Printing, TheBytesThePrinterGets) {
    struct Case {
        std::vector<std::string> lines;
        std::string typed;
        std::string want;
    };
    // clang-format off
    const Case cases[] = {
        {{}, "", "\r\f"},
        {{"abc"}, "", "\rabc\n\r\f"},
        {{"100% %s %d", ""}, "", "\r100% %s %d\n\r\n\r\f"},
        {{"one", "two", "three"}, "\x18", "\rone\n\r\f"},             // Ctrl-X after line one
        {{"one", "two", "three"}, std::string("\0\x18", 2), "\rone\n\rtwo\n\r\f"},  // Alt+O
        {{"one", "two"}, "ab", "\rone\n\rtwo\n\r\f"},                // other keys do nothing
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(printedWith(c.lines, c.typed), c.want) << testing::PrintToString(c.typed);
}

TEST(Printing, KeysNotConsumedStayForTheViewer) {
    printedWith({"one"}, "abc");
    EXPECT_EQ(readKeyByte(), 'b');  // 'a' went with the only line; the rest wait
    EXPECT_EQ(readKeyByte(), 'c');
}

TEST(Printing, TheNoticeShowsWhileLinesGoOutAndThePageComesBack) {
    startWithDocument(numberedLines(30));
    for (int i = 0; i < pageBytes; ++i) textPage[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> before = page();
    machine.recordScreens = true;
    machine.clockStepMs = 16;
    scriptKeysTypedAhead("z\x18");
    printDocument();
    EXPECT_EQ(page(), before);
    EXPECT_TRUE(machine.printerFinished);
    EXPECT_EQ(machine.printed, "\rline 0\n\rline 1\n\r\f");
    EXPECT_EQ(machine.bells, 0);
    // While the printer finishes the job the notice is up.
    ASSERT_FALSE(machine.screens.empty());
    EXPECT_EQ(recordedRow(machine.screens.back(), 12).substr(20, 39),
              "  Now Printing... Press [^X] to Abort  ");
}

// A job that never ends is ended: by Ctrl+X while the notice waits, quietly, or by the time
// bound, as a printer that is not ready.
TEST(Printing, AJobThatHangsEndsByCtrlXOrAsNotReady) {
    for (const bool ctrlX : {true, false}) {
        startWithDocument({});  // no line, so that only the wait for the job sees the keys
        machine.printerHangs = true;
        machine.recordScreens = true;
        const std::vector<uint8_t> before = page();
        if (ctrlX) scriptKeys("\x18");
        scriptKeys("q");
        printDocument();
        EXPECT_EQ(page(), before) << ctrlX;
        EXPECT_EQ(machine.bells, ctrlX ? 0 : 1) << ctrlX;
        EXPECT_EQ(readKeyByte(), 'q') << ctrlX;  // another key still waits for the viewer
    }
}

TEST(Printing, APrinterThatIsNotReadyGetsNothing) {
    struct Case {
        uint8_t status, afterInit;
        int initialisations;
    };
    for (const Case& c :
         {Case{0x20, 0x90, 0}, Case{0x01, 0x90, 0}, Case{0x08, 0x90, 0}, Case{0x90, 0x08, 1}}) {
        startWithDocument({"abc"});
        machine.printerStatusByte = c.status;
        machine.printerStatusAfterInit = c.afterInit;
        machine.recordScreens = true;
        const std::vector<uint8_t> before = page();
        printDocument();
        EXPECT_EQ(machine.printed, "") << int(c.status);
        EXPECT_EQ(machine.printerInitialisations, c.initialisations) << int(c.status);
        EXPECT_EQ(machine.bells, 1);
        EXPECT_EQ(machine.clockMs, 1500u);
        ASSERT_EQ(machine.screens.size(), 1u);
        EXPECT_EQ(recordedRow(machine.screens[0], 12).substr(28, 22), "  Printer not ready!  ");
        EXPECT_EQ(page(), before);
    }
    // A status bit the tests do not look at is no reason to refuse.
    startWithDocument({"abc"});
    machine.printerStatusByte = 0x90 | 0x40 | 0x10;
    printDocument();
    EXPECT_EQ(machine.printed, "\rabc\n\r\f");
}

TEST(Printing, AJobThePrinterStopsTakingIsReportedAfterTheNotice) {
    startWithDocument(numberedLines(5));
    machine.printerTakesAtMost = 12;
    machine.recordScreens = true;
    printDocument();
    EXPECT_EQ(machine.printed, "\rline 0\n\r");  // stopped at the first refused write
    EXPECT_TRUE(machine.printerAborted);         // the job the printer lost is ended
    EXPECT_EQ(machine.bells, 1);
    ASSERT_EQ(machine.screens.size(), 2u);
    EXPECT_EQ(recordedRow(machine.screens[1], 12).substr(28, 22), "  Printer not ready!  ");
}

TEST(Printing, F2InTheViewerLeavesPageAndFigureAsTheyWere) {
    startWithDocument(numberedLines(307));
    scriptExtendedKey(81);  // PgDn
    scriptExtendedKey(60);  // F2
    machine.recordScreens = true;
    // Keys typed while the printer works are its own: the viewer's next read finds none.
    EXPECT_THROW(runViewer(), ScriptExhausted);
    ASSERT_EQ(machine.screens.size(), 4u);  // PgDn, F2, the wait for the job, the viewer again
    EXPECT_EQ(machine.screens[3].page, machine.screens[1].page);
    EXPECT_EQ(machine.printed.size(), 1u + 307 * 2 + 1 + std::string("line 0").size() * 10 +
                                          std::string("line 10").size() * 90 +
                                          std::string("line 100").size() * 207);
}
