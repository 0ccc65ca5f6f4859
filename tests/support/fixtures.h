#pragma once
// Documents for tests, made by docpack's own code.

#include <cstdint>
#include <string>
#include <vector>

#include "data/codepages.h"

// Makes the lines the document that lineText reads.
void useLines(const std::vector<std::string>& lines);
// Lines "line 0", "line 1", ...
std::vector<std::string> numberedLines(int count);
// UTF-8 text in a code page's bytes, every character the page's own.
std::string codedText(CodePage page, const std::string& utf8);
// A sample document of data/, converted as docpack converts it.
std::vector<std::string> sampleLines(const std::string& file);
// Every program-wide value as the program starts it, on a fresh scripted machine. It runs
// before every test, so that what one test leaves behind (a busy save slot after a fatal
// error, a search text) cannot change another.
void resetProgramState();
// A fresh program with its windows made and the lines as the document.
void startWithDocument(const std::vector<std::string>& lines);
// Frees the save slots, as a test that ends the program on purpose needs before it goes on.
void releaseSaveSlots();
