#pragma once
// The bounds of printing: a spooler that does not answer within them is a printer not ready,
// never a frozen screen. The tests shorten them.

struct PrintLimits {
    int askMs = 3000;   // the readiness check, all its questions together
    int jobMs = 30000;  // a job, from its start until the spooler has it whole
};

void setPrintLimits(const PrintLimits& limits);
