// The web page's printer: the browser's print dialog, which is always there. The document
// goes to the page's print view once it is whole, and to the dialog after the notice has been
// on the screen for a moment, so that a Ctrl+X typed by then cancels it; the notice stays
// while the dialog is open.

#include <emscripten.h>

#include <string>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/printing/spooler.h"
#include "platform/web/pagecodec.h"

namespace {

constexpr int64_t cancelMomentMs = 500;

// clang-format off
EM_JS(void, setPrintView, (const char* text), { Module.setPrintView(UTF8ToString(text)); });

EM_JS(void, openPrintDialog, (), { Module.openPrintDialog(); });
// clang-format on

struct Job {
    std::string printed;
    int64_t dialogAtMs = -1;  // when the dialog opens; -1 before the document is whole
};
Job job;

}  // namespace

uint8_t spoolerStatus(int64_t) {
    return printerReadyStatus;
}

bool spoolerOpen() {
    job = Job{};
    return true;
}

SpoolerStep spoolerWrite(const char*& bytes, size_t& length) {
    job.printed.append(bytes, length);
    bytes += length;
    length = 0;
    return spoolerDone();
}

SpoolerStep spoolerFinish() {
    if (job.dialogAtMs < 0) {
        setPrintView(printViewText(job.printed, adapterCodePage).c_str());
        job.printed.clear();
        job.dialogAtMs = clockMs() + cancelMomentMs;
    }
    if (clockMs() < job.dialogAtMs) return spoolerWorking({}, job.dialogAtMs);
    openPrintDialog();
    return spoolerDone();
}

void spoolerAbort() {
    setPrintView("");
    job = Job{};
}
