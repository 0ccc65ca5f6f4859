#include "platform/scripted/scripted.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/printing/spooler.h"

ScriptedMachine machine;

void resetMachine() {
    machine = ScriptedMachine{};
    std::memset(adapterMemory, 0, sizeof adapterMemory);  // as the program's memory starts
    console = ConsoleState{};
    pageMeaning = PageMeaning{};
    pendingShifts = PendingShifts{};
    resetCore();
}

void scriptKeys(const std::string& bytes) {
    for (const char byte : bytes)
        machine.script.push_back({ScriptEvent::Kind::key, static_cast<uint8_t>(byte), 0});
}

void scriptKeysTypedAhead(const std::string& bytes) {
    for (const char byte : bytes)
        machine.script.push_back({ScriptEvent::Kind::key, static_cast<uint8_t>(byte), 0, true});
}

void scriptExtendedKey(uint8_t scanCode) {
    machine.script.push_back({ScriptEvent::Kind::key, 0, 0});
    machine.script.push_back({ScriptEvent::Kind::key, scanCode, 0});
}

void scriptMotion(int16_t vertical) {
    machine.script.push_back({ScriptEvent::Kind::motion, 0, vertical});
}

namespace {

uint8_t* displayRow(int row) {
    return machine.display.page.data() + 160 * row;
}

// The rows of the screen move as the frame says.
void shiftDisplay(const RowShift& shift) {
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    uint8_t* begin = displayRow(shift.top - 1);
    uint8_t* end = displayRow(shift.bottom);
    std::rotate(begin, shift.delta < 0 ? begin + 160 * count : end - 160 * count, end);
    machine.rowShifts.push_back(static_cast<int16_t>(shift.delta));
}

}  // namespace

// The screen takes the frame; what the frame says the screen showed must be what it shows, or
// the core has lost track of it.
void presentFrame(const Frame& frame) {
    ++machine.frames;
    for (const RowShift& shift : frame.shifts) shiftDisplay(shift);
    for (int row = 0; row < 25; ++row) {
        const uint8_t* before = frame.before[static_cast<size_t>(row)];
        if (before != nullptr && std::memcmp(before, displayRow(row), 160) != 0)
            throw std::logic_error("a frame's row " + std::to_string(row + 1) +
                                   " is not what the screen shows");
        if ((frame.changedRows & (uint32_t{1} << row)) != 0)
            std::memcpy(displayRow(row), frame.page + 160 * row, 160);
    }
    if (std::memcmp(machine.display.page.data(), frame.page, pageBytes) != 0)
        throw std::logic_error("a frame left the screen other than the page");
    machine.display.cursorCol = static_cast<int16_t>(frame.cursor.col);
    machine.display.cursorRow = static_cast<int16_t>(frame.cursor.row);
    machine.display.cursorVisible = frame.cursor.visible;
    if (frame.meaning != nullptr) machine.display.meaning = *frame.meaning;
}

void presentSizeNotice(const std::vector<std::string>& lines) {
    machine.notices.push_back(lines);
    machine.display = ScreenRecord{};
}

ScreenSize openScreen() {
    return machine.screenSize;
}

// A wait that may block takes the next scripted event there is, a look only one typed ahead:
// a key (an extended key whole), or motion. A wait with a deadline ends at it; one without,
// with the script run out, would never end.
Arrived waitForInput(int64_t deadlineMs, Watched) {
    ++machine.waits;
    // Waiting for the user, the program shows its page whole: a write the core missed shows here.
    if (deadlineMs == waitForever && machine.frames > 0 &&
        std::memcmp(machine.display.page.data(), textPage, pageBytes) != 0)
        throw std::logic_error("the screen does not show the page the program waits on");
    const auto now = static_cast<int64_t>(machine.clockMs);
    const bool blocks = deadlineMs > now;
    if (machine.recordScreens &&
        (blocks || machine.screens.empty() || machine.screens.back() != machine.display))
        machine.screens.push_back(machine.display);
    Arrived arrived;
    const std::vector<ScriptEvent>& script = machine.script;
    if (!blocks && (machine.next >= script.size() || !script[machine.next].typedAhead))
        return arrived;
    if (machine.next < script.size()) {
        const ScriptEvent& event = script[machine.next++];
        if (event.kind == ScriptEvent::Kind::motion) {
            arrived.motion = event.motion;
        } else {
            arrived.keys += static_cast<char>(event.key);
            if (event.key == 0 && machine.next < script.size() &&
                script[machine.next].kind == ScriptEvent::Kind::key)
                arrived.keys += static_cast<char>(script[machine.next++].key);
        }
    } else if (deadlineMs == waitForever) {
        throw ScriptExhausted{};
    }
    if (deadlineMs != waitForever) machine.clockMs = static_cast<uint64_t>(deadlineMs);
    return arrived;
}

int64_t clockMs() {
    const auto now = static_cast<int64_t>(machine.clockMs);
    machine.clockMs += machine.clockStepMs;
    return now;
}

void giveScreenBack() {
    machine.screenGivenBack = true;
}

void leaveFinalText(const std::vector<FinalRow>& rows) {
    machine.finalText = rows;
}

void exitProcess(int status, Ending) {
    throw ProgramEnded{status};
}

void soundBell() {
    ++machine.bells;
}

void announce(const char* text, bool alert) {
    machine.announcements.push_back({text, alert});
}

// What the program writes to standard output is kept apart from the screen, for the tests to
// read.
bool standardOutputIsScreen() {
    return false;
}

void writeToStandardOutput(const char* text) {
    machine.standardOutput += text;
}

void handOverFile(const char* name) {
    machine.handedOver.emplace_back(name);
}

bool pointerReports() {
    return machine.mouseAttached;
}

void setDriverSensitivity(int16_t speed, int16_t threshold) {
    machine.sensitivities.push_back(speed);
    machine.sensitivities.push_back(threshold);
}

uint8_t spoolerStatus(int64_t) {
    return machine.printerStatusByte;
}

bool spoolerOpen() {
    ++machine.printerInitialisations;
    return (machine.printerStatusAfterInit & printerIoError) == 0;
}

SpoolerStep spoolerWrite(const char*& bytes, size_t& length) {
    if (machine.printerRefused || machine.printed.size() + length > machine.printerTakesAtMost) {
        machine.printerRefused = true;
        return spoolerFailed();
    }
    machine.printed.append(bytes, length);
    bytes += length;
    length = 0;
    return spoolerDone();
}

// A job that hangs stays at work until Ctrl+X or the time bound ends it.
SpoolerStep spoolerFinish() {
    machine.printerFinished = true;
    if (machine.printerHangs) return spoolerWorking({});
    return machine.printerRefused ? spoolerFailed() : spoolerDone();
}

void spoolerAbort() {
    machine.printerAborted = true;
}
