#pragma once
// The scripted back-end: keys and mouse motion from a script, time from a virtual clock,
// standard output into a string, and the end of the program as an exception.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ProgramEnded {
    int status;
};

// Thrown when the program reads a key after the script has run out, so that a test never hangs.
struct ScriptExhausted {};

struct ScriptEvent {
    enum class Kind : uint8_t { key, motion } kind;
    uint8_t key;     // a key byte (0 and a scan code for an extended key)
    int16_t motion;  // vertical mouse motion
};

// A copy of the visible page with the console cursor, taken where the program shows the
// screen to the user: a key read, a delay, a step of a long job.
struct ScreenRecord {
    std::vector<uint8_t> page;
    int16_t cursorCol, cursorRow;
    bool cursorVisible;
};

struct ScriptedMachine {
    std::vector<ScriptEvent> script;
    size_t next = 0;
    int pendingMotion = 0;  // motion made while nobody polled the mouse
    bool mouseAttached = false;
    uint64_t clockMs = 0;
    std::string standardOutput;
    int bells = 0;
    int motionReads = 0;
    std::vector<int16_t> sensitivities;  // speed, threshold of every call, in order
    bool recordScreens = false;
    std::vector<ScreenRecord> screens;  // one per key read, delay or step while recordScreens
    bool afterExtendedPrefix = false;
    std::vector<int16_t> rowShifts;       // the deltas the program announced
    std::vector<std::string> handedOver;  // the files the program handed to the user
    // The printer: its status before and after initialising, and what it was given.
    uint8_t printerStatusByte = 0x90;
    uint8_t printerStatusAfterInit = 0x90;
    int printerInitialisations = 0;
    std::string printed;
    size_t printerTakesAtMost = SIZE_MAX;  // bytes, after which the printer stops taking them
    bool printerRefused = false;
    bool printerHangs = false;  // the job never ends: only Ctrl+X or the time bound end it
    bool printerFinished = false;
};
extern ScriptedMachine machine;

// Fresh machine and page: the page all zero bytes as the program finds it, the console as at
// start-up.
void resetMachine();
// Appends key bytes ("\0H" for Up) to the script.
void scriptKeys(const std::string& bytes);
// Appends an extended key by its scan code.
void scriptExtendedKey(uint8_t scanCode);
void scriptMotion(int16_t vertical);
