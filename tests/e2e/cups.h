#pragma once
// A private CUPS scheduler with one text queue that writes each job, byte for byte, into a
// file: the system print spooler as the viewer meets it, without touching the machine's own.

#include <sys/types.h>

#include <string>

#include "tests/support/files.h"

// The scheduler's administration commands live in /usr/sbin, which an ordinary user's PATH
// does not hold: they are run by their path.
std::string cupsAdminCommand(const std::string& name);

struct PrivateCups {
    TempDir folder;
    std::string dir;
    std::string socket;   // for CUPS_SERVER
    std::string printed;  // the queue's output file
    pid_t scheduler = -1;

    PrivateCups();  // starts the scheduler and makes the queue the default destination
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Waits until the queue has printed exactly want; the empty string when it has, else what
    // it printed instead (its size and where it first differs) and the scheduler's log.
    std::string waitForPrinted(const std::string& want);

private:
    void makeQueue();
    void stop();  // the scheduler ended, on every path
};
