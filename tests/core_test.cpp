// The rules of when the page is shown and how the program waits, as the core keeps them for
// every back-end, on a back-end of the test's own.

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "tests/support/fakebackend.h"

namespace {

struct CoreTest : testing::Test {
    void SetUp() override { resetFakeBackEnd(); }
};

// The program's answer to a key: a changed cell, written as the program writes.
void answer() {
    ++textPage[0];
    markRowsWritten(0, 0);
}

// The viewer's way of reading a key: the mouse's motion first, then a key if one waits.
int readAsTheViewerDoes() {
    for (;;) {
        const int16_t motion = readMotionCounter();
        if (motion != 0) return motion;
        if (keyWaiting()) break;
    }
    const uint8_t key = readKeyByte();
    return key == 0 ? 100 + readKeyByte() : key;
}

}  // namespace

// However many times the program looks at the keyboard while it handles a key, the page is
// shown once: when it is about to wait with nothing to take in.
TEST_F(CoreTest, AKeyCostsOneFrameAndOneWait) {
    fake.arrivals = {{std::string("\0P", 2)}, {std::string("\0P", 2)}};
    EXPECT_EQ(readAsTheViewerDoes(), 180);
    EXPECT_EQ(fake.presents, 1);
    EXPECT_EQ(fake.waits, 1);
    answer();
    EXPECT_EQ(readAsTheViewerDoes(), 180);
    EXPECT_EQ(fake.presents, 2);
    EXPECT_EQ(fake.waits, 2);
    EXPECT_EQ(fake.frames.back(), 1u);  // the row that changed, alone
    // Keys typed ahead are read without a frame or a wait between them.
    answer();
    fake.arrivals = {{"abc"}};
    EXPECT_EQ(readKeyByte(), 'a');
    answer();
    EXPECT_EQ(readKeyByte(), 'b');
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(readKeyByte(), 'c');
    EXPECT_EQ(fake.presents, 3);
    EXPECT_EQ(fake.waits, 3);
    // A key that changes nothing costs a wait, and no frame.
    fake.arrivals = {{"d"}};
    EXPECT_EQ(readKeyByte(), 'd');
    EXPECT_EQ(fake.presents, 4);
    fake.arrivals = {{"e"}};
    EXPECT_EQ(readKeyByte(), 'e');
    EXPECT_EQ(fake.presents, 4);
    EXPECT_EQ(fake.waits, 5);
}

// A long job that looks at the keyboard or says it progressed is shown, and looks outward,
// at most every 16 ms.
TEST_F(CoreTest, ALongJobIsShownAtMostSixtyTimesASecond) {
    for (int step = 0; step < 100; ++step) {
        answer();
        showProgress();
        EXPECT_FALSE(keyWaiting());
        fake.clock += 1;
    }
    EXPECT_GE(fake.presents, 6);
    EXPECT_LE(fake.presents, 7);
    EXPECT_EQ(fake.waits, fake.presents);
}

// A delay shows the page, waits out its time whatever wakes it, and keeps the keys typed
// meanwhile for the program.
TEST_F(CoreTest, ADelayWaitsItsTimeAndKeepsTheKeys) {
    fake.arrivals = {{"x"}, {"y"}};
    const int64_t start = fake.clock;
    delayMilliseconds(1500);
    EXPECT_GE(fake.clock, start + 1500);
    EXPECT_EQ(fake.presents, 1);
    EXPECT_EQ(readKeyByte(), 'x');
    EXPECT_EQ(readKeyByte(), 'y');
    EXPECT_EQ(fake.presents, 1);
}

// A pointer that jumps further than the motion counter reaches moves it as far as it reaches,
// in the direction it went.
TEST_F(CoreTest, MotionBeyondTheCounterIsClampedNotWrapped) {
    fake.arrivals = {{"", 20000}, {"", 30000}, {"", 40000}, {"", 40000}};
    EXPECT_EQ(readMotionCounter(), 20000);
    EXPECT_EQ(readMotionCounter(), 30000);
    // Two reports taken in before the program reads the counter again.
    EXPECT_FALSE(waitWithKeysLive({}, fake.clock));
    EXPECT_FALSE(waitWithKeysLive({}, fake.clock));
    EXPECT_EQ(readMotionCounter(), 32767);
    fake.arrivals = {{"", -70000}};
    EXPECT_EQ(readMotionCounter(), -32768);
}

// Printing waits with the keyboard live, and takes its Ctrl+X out of the keys waiting.
TEST_F(CoreTest, PrintingWaitsWithTheKeyboardLive) {
    fake.arrivals = {
        {"a\x18"
         "b"}};
    EXPECT_FALSE(waitWithKeysLive({}, fake.clock + 100));
    EXPECT_TRUE(keyIsWaiting(24));
    EXPECT_TRUE(takeWaitingKey(24));
    EXPECT_FALSE(takeWaitingKey(24));
    EXPECT_EQ(readKeyByte(), 'a');
    EXPECT_EQ(readKeyByte(), 'b');
}

// A screen too small for the page shows the notice instead, once; Ctrl+C there ends the program
// as an interrupt would, after the screen is given back; a resize to a size that fits draws
// the page whole at once.
TEST_F(CoreTest, TheSizeNoticeStandsInForThePageUntilAResize) {
    fake.size = {60, 20};
    fake.arrivals = {{"x"}, FakeInput(ScreenSize{100, 30}), {"y"}};
    EXPECT_EQ(readKeyByte(), 'x');
    EXPECT_EQ(fake.notices, 1);
    EXPECT_TRUE(fake.frames.empty());
    EXPECT_EQ(readKeyByte(), 'y');
    EXPECT_EQ(fake.notices, 1);
    ASSERT_EQ(fake.frames.size(), 1u);
    EXPECT_EQ(fake.frames[0], (1u << 25) - 1);  // drawn whole
    fake.arrivals = {FakeInput(ScreenSize{79, 25}), {"\x03"}};
    try {
        readKeyByte();
        FAIL() << "Ctrl+C on the notice did not end the program";
    } catch (const FakeExit& exit) {
        EXPECT_EQ(exit.status, 130);
        EXPECT_EQ(exit.ending, Ending::interrupted);
    }
    EXPECT_EQ(fake.notices, 2);
    EXPECT_TRUE(fake.givenBack);
}

// The page shows on 80 columns and 25 rows, or on 24 where the back-end can leave out its first
// row (the terminal, whose default size that is); anything smaller gets the notice.
TEST_F(CoreTest, EightyByTwentyFourShowsThePageAndAnythingSmallerTheNotice) {
    const struct {
        ScreenSize size;
        bool showsPage;
    } cases[] = {
        {{80, 25}, true},         {{80, 24}, true},        {{132, 50}, true},
        {{80, 24, false}, false}, {{80, 23}, false},       {{79, 25}, false},
        {{79, 24}, false},        {{80, 25, false}, true}, {{1, 1}, false},
    };
    for (const auto& c : cases) {
        resetFakeBackEnd();
        fake.size = c.size;
        presentNow();
        EXPECT_EQ(fake.notices, c.showsPage ? 0 : 1) << c.size.cols << " x " << c.size.rows;
        EXPECT_EQ(fake.frames.size(), c.showsPage ? 1u : 0u) << c.size.cols << " x " << c.size.rows;
    }
}

// Where the page fits, Ctrl+C is a key like any other.
TEST_F(CoreTest, CtrlCOnThePageIsAKey) {
    fake.arrivals = {{"\x03"}};
    EXPECT_EQ(readKeyByte(), 3);
    EXPECT_FALSE(fake.givenBack);
}

// A motion read with a key waiting does not wait: the viewer reads the key.
TEST_F(CoreTest, AMotionReadWithAKeyWaitingReturnsAtOnce) {
    fake.arrivals = {{"ab"}};
    EXPECT_EQ(readKeyByte(), 'a');
    EXPECT_EQ(readMotionCounter(), 0);
    EXPECT_EQ(fake.waits, 1);
    EXPECT_FALSE(keyIsWaiting('x'));
    EXPECT_TRUE(keyIsWaiting('b'));
}
