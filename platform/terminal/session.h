#pragma once
// The tty the program runs in: opened, in raw mode with the program's screen modes while the
// program runs, and given back as it was on every way out, also from a signal handler. And
// the signals: a stop gives the terminal back to the shell, a continue or a resize asks for a
// full redraw, and every signal that ends the program gives the terminal back first.

#include <cstddef>

struct Session {
    int inFd = -1, outFd = -1;
    bool stdoutIsTerminal = false;
    int wakeFd = -1;  // readable when a signal has asked for a redraw
};

// Finds the terminal (/dev/tty when standard input or output is not one). Without one it says
// so on standard error and exits with status 1.
const Session& openSession();
// Puts the terminal in raw mode and sets the program's screen modes; from here on every way
// out gives it back.
void takeTerminal();
// Turns mouse reporting on, also for every resume after a stop; and off again, for a terminal
// whose answers said it does not report in the form the program reads.
void enableMouseReporting();
void disableMouseReporting();
// Turns the keyboard protocol's key reports on (a terminal that has it), also for every resume
// after a stop; the way out turns them off.
void enableKeyReports();
// Asks the terminal for a window of cols x rows cells (the window-size request that VTE, xterm
// where window operations are allowed, Terminal.app and iTerm2 honour), and to be given its own
// size back, ownCols x ownRows, on every way out and again after a stop.
void askForSize(int cols, int rows, int ownCols, int ownRows);
// Gives the terminal back as it was; idempotent and safe in a signal handler. It never waits
// long for a terminal that has stopped reading: what cannot be written within a moment is not.
void restoreTerminal();
// Writes to the terminal as restoreTerminal does, within a moment: for what stays on the
// screen at the end.
void sendAtTheEnd(const char* bytes, size_t length);
// Empties the wake descriptor, once the wait found it readable.
void drainWakePipe();
// Whether a resize or a continue has asked for a full redraw since the last call.
bool redrawRequested();
// For the normal end: no signal may end the program between the restore and the exit.
void holdEndingSignals();
