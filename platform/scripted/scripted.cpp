#include "platform/scripted/scripted.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/console.h"

ScriptedMachine machine;

void resetMachine() {
    machine = ScriptedMachine{};
    std::memset(adapterMemory, 0, sizeof adapterMemory);  // as the program's memory starts
    console = ConsoleState{};
}

void scriptKeys(const std::string& bytes) {
    for (const char byte : bytes)
        machine.script.push_back({ScriptEvent::Kind::key, static_cast<uint8_t>(byte), 0});
}

void scriptExtendedKey(uint8_t scanCode) {
    machine.script.push_back({ScriptEvent::Kind::key, 0, 0});
    machine.script.push_back({ScriptEvent::Kind::key, scanCode, 0});
}

void scriptMotion(int16_t vertical) {
    machine.script.push_back({ScriptEvent::Kind::motion, 0, vertical});
}

namespace {

void recordScreen() {
    if (!machine.recordScreens) return;
    machine.screens.push_back({std::vector<uint8_t>(textPage, textPage + pageBytes),
                               console.cursorCol, console.cursorRow,
                               console.cursorShape == CursorShape::normal});
}

// Motion events before the next key are motion made while the program was busy elsewhere.
void collectMotionBeforeKey() {
    while (machine.next < machine.script.size() &&
           machine.script[machine.next].kind == ScriptEvent::Kind::motion)
        machine.pendingMotion += machine.script[machine.next++].motion;
}

}  // namespace

void ringBell() {
    ++machine.bells;
}

void writeStandardOutput(const char* text) {
    machine.standardOutput += text;
}

uint8_t readKeyByte() {
    // The scan code of an extended key is the second half of a key the user saw coming.
    if (!machine.afterExtendedPrefix) recordScreen();
    collectMotionBeforeKey();
    if (machine.next >= machine.script.size()) throw ScriptExhausted{};
    const uint8_t key = machine.script[machine.next++].key;
    machine.afterExtendedPrefix = key == 0 && !machine.afterExtendedPrefix;
    return key;
}

bool keyWaiting() {
    return machine.next < machine.script.size() &&
           machine.script[machine.next].kind == ScriptEvent::Kind::key;
}

void delayMilliseconds(uint16_t ms) {
    recordScreen();
    machine.clockMs += ms;
}

void showProgress() {
    recordScreen();
}

uint8_t printerStatus() {
    return machine.printerStatusByte;
}

uint8_t initialisePrinter() {
    ++machine.printerInitialisations;
    return machine.printerStatusAfterInit;
}

bool writeToPrinter(const char* bytes, size_t length) {
    if (machine.printerRefused || machine.printed.size() + length > machine.printerTakesAtMost) {
        machine.printerRefused = true;
        return false;
    }
    machine.printed.append(bytes, length);
    return true;
}

// A job that hangs ends with the next scripted key when that is Ctrl+X, typed while the
// notice waits, else with the time bound.
PrintEnd finishPrinting() {
    recordScreen();
    machine.printerFinished = true;
    if (machine.printerHangs) {
        if (keyWaiting() && machine.script[machine.next].key == 24) {
            ++machine.next;
            return PrintEnd::cancelled;
        }
        return PrintEnd::failed;
    }
    return machine.printerRefused ? PrintEnd::failed : PrintEnd::printed;
}

void endProgram(int status) {
    throw ProgramEnded{status};
}

void noteRowShift(int16_t, int16_t, int16_t delta) {
    machine.rowShifts.push_back(delta);
}

void handOverFile(const char* name) {
    machine.handedOver.emplace_back(name);
}

bool mouseDriverPresent() {
    return machine.mouseAttached;
}

void setDriverSensitivity(int16_t speed, int16_t threshold) {
    machine.sensitivities.push_back(speed);
    machine.sensitivities.push_back(threshold);
}

// A poll first takes the motion made while nobody polled, else the next scripted motion.
int16_t readMotionCounter() {
    ++machine.motionReads;
    int motion = machine.pendingMotion;
    machine.pendingMotion = 0;
    if (motion == 0 && machine.next < machine.script.size() &&
        machine.script[machine.next].kind == ScriptEvent::Kind::motion)
        motion = machine.script[machine.next++].motion;
    else if (motion == 0 && machine.next >= machine.script.size())
        throw ScriptExhausted{};
    return static_cast<int16_t>(motion);
}
