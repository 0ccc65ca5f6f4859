#pragma once
// Running programs from tests.

#include <string>
#include <vector>

struct Ran {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// Runs argv (found on PATH) with input on its standard input, and waits for it.
Ran run(const std::vector<std::string>& argv, const std::string& input = "");
// The standard output only.
std::string runCommand(const std::vector<std::string>& argv, int* status = nullptr);
