// The rules of when the page is shown and how the program waits, as the core keeps them for
// every back-end, on a back-end of the test's own.

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/core/core.h"
#include "tests/support/fakebackend.h"

namespace {

struct CoreTest : testing::Test {
    void SetUp() override { resetFakeBackEnd(); }
};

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
    EXPECT_EQ(readAsTheViewerDoes(), 180);
    EXPECT_EQ(fake.presents, 2);
    EXPECT_EQ(fake.waits, 2);
    // Keys typed ahead are read without a frame or a wait between them.
    fake.arrivals = {{"abc"}};
    EXPECT_EQ(readKeyByte(), 'a');
    EXPECT_EQ(readKeyByte(), 'b');
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(readKeyByte(), 'c');
    EXPECT_EQ(fake.presents, 3);
    EXPECT_EQ(fake.waits, 3);
}

// A long job that looks at the keyboard or says it progressed is shown, and looks outward,
// at most every 16 ms.
TEST_F(CoreTest, ALongJobIsShownAtMostSixtyTimesASecond) {
    for (int step = 0; step < 100; ++step) {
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
    fake.arrivals = {{"", 30000}};
    takeMotion(20000);
    EXPECT_EQ(readMotionCounter(), 20000);
    EXPECT_EQ(readMotionCounter(), 30000);
    takeMotion(40000);
    takeMotion(40000);
    EXPECT_EQ(readMotionCounter(), 32767);
    takeMotion(-70000);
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
