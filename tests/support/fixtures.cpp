#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/document.h"
#include "app/mainflow.h"
#include "platform/console.h"
#include "platform/scripted/scripted.h"
#include "tools/docpack/documentblob.h"
#include "window/textwindow.h"
#include "window/windowsave.h"

void useLines(const std::vector<std::string>& lines) {
    static std::vector<uint8_t> blob;
    blob = buildBlob(lines);
    useDocument(blob.data());
}

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

std::vector<std::string> sampleLines(const std::string& file) {
    std::ifstream in(std::string(DATA_DIR) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ConvertedDocument document = convertText(text.str());
    EXPECT_FALSE(document.problem.has_value()) << file;
    return document.lines;
}

void startWithDocument(const std::vector<std::string>& lines) {
    resetMachine();
    static TextWindow doc(0, 3, 80, 22, 14, 1);
    static TextWindow status(0, 1, 80, 1, 0, 7);
    doc = TextWindow(0, 3, 80, 22, 14, 1);
    status = TextWindow(0, 1, 80, 1, 0, 7);
    docWindow = &doc;
    statusWindow = &status;
    mousePresent = 0;
    setCursorShape(CursorShape::hidden);
    useLines(lines);
}

void releaseSaveSlots() {
    for (SaveSlot& slot : saveSlots) {
        std::free(slot.buffer);
        slot = SaveSlot{};
    }
}
