#pragma once
// A private CUPS scheduler with one text queue that writes each job, byte for byte, into a
// file: the system print spooler as the viewer meets it, without touching the machine's own.

#include <sys/types.h>

#include <string>

struct PrivateCups {
    std::string dir;
    std::string socket;   // for CUPS_SERVER
    std::string printed;  // the queue's output file
    pid_t scheduler = -1;

    PrivateCups();  // starts the scheduler and makes the queue the default destination
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Waits until no job is left in the queue; false after the timeout.
    bool waitUntilIdle();

private:
    void makeQueue();
    void stop();  // the scheduler ended and its folder gone, on every path
};
