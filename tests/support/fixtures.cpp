/*
 * Puts the program's global state into a known condition for each test and builds documents
 * through docpack's converter. A listener registered during static initialisation calls
 * resetProgramState at the start of each test. startWithDocument repeats that reset, then makes
 * the windows and installs the lines, in that order because the reset clears the window pointers
 * and the document.
 */
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/document.h"
#include "app/mainflow.h"
#include "app/pictures.h"
#include "app/search.h"
#include "app/viewer.h"
#include "data/documentregion.h"
#include "platform/console.h"
#include "platform/scripted/scripted.h"
#include "tools/docpack/textconverter.h"
#include "window/textwindow.h"
#include "window/windowsave.h"

void useLines(const std::vector<std::string>& lines) {
    // Static, so that the pointer given to useDocument stays valid after the return; the next call
    // replaces the bytes.
    static std::vector<uint8_t> blob;
    blob = buildBlob(lines);
    useDocument(blob.data());
}

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

std::string codedText(CodePage page, const std::string& utf8) {
    ConvertOptions options;
    options.codePage = page;
    options.strict = true;
    const ConvertedDocument document = convertText(utf8, options);
    EXPECT_EQ(document.problemCount, 0u) << utf8;
    EXPECT_LE(document.lines.size(), 1u) << utf8;
    // The expectations above don't stop the test, so text that converts to no line still returns
    // "" here, and of several lines the first is returned.
    return document.lines.empty() ? "" : document.lines[0];
}

std::vector<std::string> sampleLines(const std::string& file) {
    std::ifstream in(std::string(DATA_DIR) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ConvertedDocument document = convertText(text.str());
    EXPECT_EQ(document.problemCount, 0u) << file;
    return document.lines;
}

void resetProgramState() {
    resetMachine();
    releaseSaveSlots();
    documentBlob = documentRegion.data();
    useDocument(documentBlob);
    topLine = 0;
    searchText[0] = searchPattern[0] = '\0';
    caseSensitive = 0;
    searchDialog = nullptr;
    mousePresent = 0;
    docWindow = statusWindow = nullptr;
    menuSelection = 0;
    fieldForeground = 14;
    fieldBackground = 4;
    fillChar = 0xB0;
    screenWindow = TextWindow(0, 0, 80, 25, 0, 1);
    setupPictures();
}

namespace {

struct ResetBeforeEachTest : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { resetProgramState(); }
};

// Registered before main runs the tests.
const bool resetRegistered = [] {
    // The listener list takes ownership, so googletest deletes the listener.
    testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace

void startWithDocument(const std::vector<std::string>& lines) {
    resetProgramState();
    static TextWindow doc(0, 3, 80, 22, 14, 1);
    static TextWindow status(0, 1, 80, 1, 0, 7);
    // The statics are constructed on the first call only; these assignments renew them on later
    // calls, dropping what an earlier test did to the windows.
    doc = TextWindow(0, 3, 80, 22, 14, 1);
    status = TextWindow(0, 1, 80, 1, 0, 7);
    docWindow = &doc;
    statusWindow = &status;
    setCursorShape(CursorShape::hidden);
    useLines(lines);
}

void releaseSaveSlots() {
    for (SaveSlot& slot : saveSlots) {
        std::free(slot.buffer);
        // Without this a second release would free the same buffer again. A slot whose buffer is
        // null passes through free unharmed.
        slot = SaveSlot{};
    }
}
