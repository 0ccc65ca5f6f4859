#pragma once
// The scripted back-end: the core's primitives for the tests. Keys and mouse motion come from
// a script, one event each time the program waits for the user (a look at what is there finds
// only keys typed ahead: the user acts when the program waits); time from a virtual clock that
// moves when the program waits for it, and as it works where a test says so; the screen is what the
// core's frames made of it; standard output goes into a string, the end of the program is an
// exception.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/core/finaltext.h"
#include "platform/core/frame.h"

struct ProgramEnded {
    int status;
};

// Thrown when the program waits for the user after the script has run out, so that a test
// never hangs.
struct ScriptExhausted {};

struct ScriptEvent {
    enum class Kind : uint8_t { key, motion } kind;
    uint8_t key;              // a key byte (0 and a scan code for an extended key)
    int16_t motion;           // vertical mouse motion
    bool typedAhead = false;  // typed while the program works: a look at the keyboard finds it
};

// What the screen showed: the page as the frames left it, and the cursor.
struct ScreenRecord {
    std::vector<uint8_t> page = std::vector<uint8_t>(4000, 0);
    int16_t cursorCol = 1, cursorRow = 1;
    bool cursorVisible = false;
    PageMeaning meaning;  // what the program said the page means
    bool operator==(const ScreenRecord&) const = default;
};

struct ScriptedMachine {
    std::vector<ScriptEvent> script;
    size_t next = 0;
    bool mouseAttached = false;
    uint64_t clockMs = 0;
    uint64_t clockStepMs = 0;  // what each look at the clock adds: the program's own work
    ScreenSize screenSize;
    std::string standardOutput;
    int bells = 0;
    std::vector<int16_t> sensitivities;  // speed, threshold of every call, in order
    ScreenRecord display;                // what the screen shows now
    int frames = 0;
    int waits = 0;
    std::vector<std::vector<std::string>> notices;  // the size notices shown
    struct Announcement {
        std::string text;  // in the code page
        bool alert;
        bool operator==(const Announcement&) const = default;
    };
    std::vector<Announcement> announcements;  // what a reader who does not see was told
    bool recordScreens = false;
    // What the screen showed, while recordScreens: each time the program waited for the user,
    // and each time a long job looked outward with something new on the screen.
    std::vector<ScreenRecord> screens;
    std::vector<int16_t> rowShifts;       // the deltas the frames moved rows by
    std::vector<std::string> handedOver;  // the files the program handed to the user
    bool screenGivenBack = false;
    std::vector<FinalRow> finalText;
    // The printer: its status before and after opening a job, and what it was given.
    uint8_t printerStatusByte = 0x90;
    uint8_t printerStatusAfterInit = 0x90;
    int printerInitialisations = 0;
    std::string printed;
    size_t printerTakesAtMost = SIZE_MAX;  // bytes, after which the printer stops taking them
    bool printerRefused = false;
    bool printerHangs = false;  // the job never ends: only Ctrl+X or the time bound end it
    bool printerFinished = false;
    bool printerAborted = false;
};
extern ScriptedMachine machine;

// Fresh machine, core and page: the page all zero bytes as the program finds it, the console
// as at start-up.
void resetMachine();
// Appends key bytes ("\0H" for Up) to the script.
void scriptKeys(const std::string& bytes);
// Appends keys the user types while the program is busy: a long job that looks at the
// keyboard finds them, one key a look.
void scriptKeysTypedAhead(const std::string& bytes);
// Appends an extended key by its scan code.
void scriptExtendedKey(uint8_t scanCode);
void scriptMotion(int16_t vertical);
