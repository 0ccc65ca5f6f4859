#pragma once
// The signals that end a POSIX program by default, for the programs that put something right
// before they end (the viewer gives its terminal back, docpack removes its unfinished files).

#include <signal.h>
#include <unistd.h>

// Every signal whose default ends the process, SIGPIPE aside (a program that writes to a pipe
// ignores it, and its write fails instead): POSIX's, the system's own where it has them, and
// the real-time ones where there are any.
template <typename Each>
void forEachEndingSignal(Each each) {
    constexpr int endingSignals[] = {
        SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
        SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGIO
        SIGIO,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
    };
    for (const int signal : endingSignals) each(signal);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
#endif
}

// Whether the signal is the one a write past the file-size limit (ulimit -f) raises: the
// kernel sends SIGXFSZ to the writer as if from itself. Its handler returns, so that the write
// fails with EFBIG and is told as an error like a full disk; a SIGXFSZ sent by anyone else
// ends the program as any ending signal does.
inline bool fromFileSizeLimit(int signal, const siginfo_t* info) {
    return signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER &&
           info->si_pid == getpid();
}
