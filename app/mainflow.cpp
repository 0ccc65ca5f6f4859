#include "app/mainflow.h"

#include "app/document.h"
#include "app/viewer.h"
#include "platform/console.h"
#include "window/textwindow.h"

int16_t mousePresent = 0;
TextWindow* docWindow = nullptr;
TextWindow* statusWindow = nullptr;

void runProgram() {
    setCursorShape(CursorShape::hidden);
    docWindow = makeWindow(0, 3, 80, 22, 14, 1);
    statusWindow = makeWindow(0, 1, 80, 1, 0, 7);
    setupDocument();
    runViewer();
}
