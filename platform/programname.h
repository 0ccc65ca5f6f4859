#pragma once
// The name the program was started as ("notes" for ./notes or notes.exe): an author's viewer
// calls itself by it in its messages, not by the project's name.

// Takes the name from argv[0]; until then, and for an empty one, it is "docviewer".
void setProgramName(const char* argv0);
const char* programName();
