#include "app/printing.h"

#include <cstring>

#include "app/document.h"
#include "app/export.h"
#include "data/viewerwords.h"
#include "input/keys.h"
#include "input/messagebox.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "window/textwindow.h"

namespace {

void showNotReady() {
    messageBox(wordText(Word::printerNotReady), 0, 12, 0, 7, 1500);
}

}  // namespace

bool printerReady() {
    if ((printerStatus() & (printerTimeOut | printerIoError | printerOutOfPaper)) != 0)
        return false;
    return (initialisePrinter() & printerIoError) == 0;
}

void printDocument() {
    TextWindow notice(0, 11, 39, 1, 0, 7);
    if (!printerReady()) {
        if (!printerStatusCancelled()) showNotReady();
        return;
    }
    notice.open(1);
    notice.putString(wordText(Word::printing), 0, 1);
    notice.moveTo(1, 1);  // the hidden cursor on the notice, for a screen reader
    announce(wordText(Word::printing), true);
    // A job the printer stops taking ends here: the user is told, not left believing it went.
    bool taken = writeToPrinter("\r", 1);
    for (int16_t i = 0; taken && i < lineCount; ++i) {
        char room[exportedLineRoom];
        const char* line = exportedLine(i, room);
        taken = writeToPrinter(line, std::strlen(line)) && writeToPrinter("\n\r", 2);
        if (keyWaiting() && readKeyByte() == keyCtrlX) break;
    }
    if (taken) taken = writeToPrinter("\f", 1);
    // The notice stays up until the printer is done with the job, and Ctrl+X still works.
    const PrintEnd end = finishPrinting();
    notice.close();
    if (!taken || end == PrintEnd::failed) showNotReady();
}
