#pragma once
// Everything the program needs of the machine beyond the adapter memory and the console of
// platform/console.h. The core (platform/core/) defines most of it, once, over the primitives
// each back-end supplies (terminal/ for a POSIX terminal, windows/ for the Windows console,
// web/ for a web page, scripted/ for the tests; platform/README.md lists them), so that the
// rules hold alike everywhere; printing is platform/printing/job.cpp over each system's
// spooler. CMake links the program with exactly one back-end.
//
// The rules. The page is shown when the program is about to wait with nothing to take in
// (a key read, a motion read or a delay with no key waiting, the bell, standard output) and
// only where it changed since it was last shown: a key costs one frame, however many times
// the program looks at the keyboard while it handles it. A key that is already waiting is
// read without showing anything. A long job (the export, printing) that says it progressed or
// looks at the keyboard is shown at most every 16 ms. Nothing waits busily: every wait blocks
// in the back-end until input, a signal or its deadline, and keys typed during any wait stay
// waiting for the program.

#include <cstddef>
#include <cstdint>

// --- The keyboard, time and the screen's present points ------------------------------------

// Beeps; writes no cell and does not move the cursor.
void ringBell();
// Tells a reader who does not see the screen what just changed on it, text in the viewer's
// code page: politely (a line come into view, a choice selected), or as an alert (a message
// box). A web page says it in its live regions; a terminal's or a console's screen reader
// follows the cursor instead, and those back-ends say nothing.
void announce(const char* text, bool alert);
// Standard output: shows at once.
void writeStandardOutput(const char* text);
// Blocking read of one key byte without echo: an extended key gives 0, then its scan code.
uint8_t readKeyByte();
// Whether a key byte waits, without reading it.
bool keyWaiting();
// A long job calls this as it goes, so that the screen follows it.
void showProgress();
// Waits the given milliseconds; keys typed meanwhile stay waiting.
void delayMilliseconds(uint16_t ms);
// Ends the program with the given exit status, giving the screen and keyboard back first.
[[noreturn]] void endProgram(int status);
// The program has written the named file in the current directory for the user. A back-end
// whose user cannot reach that directory (a web page keeps it in memory) hands the file over;
// the others leave it where it is.
void handOverFile(const char* name);

// --- The pointing device, as far as the program uses it -----------------------------------

// Whether a pointing device reports to the program; switches its reporting on when so.
bool mouseDriverPresent();
// The driver's speed and double-speed threshold, where the device has such settings.
void setDriverSensitivity(int16_t speed, int16_t threshold);
// Vertical motion since the previous call (positive: toward the user), restarting the count.
// With nothing to report and no key waiting it waits until the user does something, so that
// a loop polling motion and keys costs no time while the user does nothing.
int16_t readMotionCounter();

// --- The printer, as the PC's printer service gave it: a status byte and a byte stream ----

// Status bits the program looks at.
inline constexpr uint8_t printerTimeOut = 0x01;
inline constexpr uint8_t printerIoError = 0x08;
inline constexpr uint8_t printerOutOfPaper = 0x20;
inline constexpr uint8_t printerReadyStatus = 0x90;  // not busy, selected

// The status of the first printer. A Ctrl+X typed while the printer is asked ends the question
// at once (printerStatusCancelled).
uint8_t printerStatus();
// Whether a Ctrl+X ended the last status question: nothing is printed, and no printer fault
// needs telling. The Ctrl+X is taken.
bool printerStatusCancelled();
// Readies the first printer for a document and gives its status.
uint8_t initialisePrinter();
// Hands bytes to the printer, unchanged. False once the printer has stopped taking them.
bool writeToPrinter(const char* bytes, size_t length);

enum class PrintEnd : uint8_t { printed, failed, cancelled };
// Ends the document and waits, for a bounded time, until the printer has finished it. The
// keyboard stays live meanwhile: a Ctrl+X typed (key byte 24) cancels the job, so that
// nothing is printed, and is taken; other keys stay waiting.
PrintEnd finishPrinting();
