#pragma once
// A web viewer as docpack stamps it: the page's text around the one program it embeds (a
// WebAssembly module in base64), and that program's initial memory laid out flat, in which
// the regions are found and stamped as in any other viewer.
//
// The module's optimiser leaves runs of zero bytes out of its data (memory starts zeroed), so
// the memory is made whole from the data segments when the page is read, and the segments are
// made anew from it, zero runs again left out, when the page is written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct WebViewer {
    std::string pageBefore, pageAfter;           // the page around the module's base64
    std::vector<std::vector<uint8_t>> sections;  // the module's sections, each with its header
    size_t dataSection = 0;                      // which of them holds the data segments
    uint32_t memoryBase = 0;                     // the address of memory[0]
    std::vector<uint8_t> memory;
};

// The page's text before its program without what docpack stamps into it (the title, the
// document's text) and with the language a base has: the same for a base and every viewer made
// of it.
std::string unstampedPage(std::string_view pageBefore);
// The viewer in a page; nullopt with problem set when the page embeds no module docpack can
// stamp.
std::optional<WebViewer> readWebViewer(std::string_view page, std::string& problem);
// What a page says in words of its own, all UTF-8: its title, the document's text that it shows
// where it cannot run its program and prints with the browser's own print, and the language
// (BCP 47) of both.
struct PageWords {
    std::string title, text, language;
};
// The page again, with its program's memory as viewer.memory now has it and the words given
// (an empty title leaves the page's own).
std::string webViewerPage(const WebViewer& viewer, const PageWords& words);
