#pragma once
// Documents for tests, made by docpack's own code.

#include <cstdint>
#include <string>
#include <vector>

// Makes the lines the document that lineText reads.
void useLines(const std::vector<std::string>& lines);
// Lines "line 0", "line 1", ...
std::vector<std::string> numberedLines(int count);
// A sample document of data/, converted as docpack converts it.
std::vector<std::string> sampleLines(const std::string& file);
// A fresh scripted machine with the program's windows made and the lines as the document.
void startWithDocument(const std::vector<std::string>& lines);
// Frees whatever save slots a test left busy (a fatal error leaves them so).
void releaseSaveSlots();
