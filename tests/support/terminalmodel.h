#pragma once
// A small terminal emulator for the frame writer's tests: it understands every sequence the
// writer sends (text with autowrap off, CR and LF, absolute and relative cursor moves, erase,
// line insert and delete inside a scroll region, REP, SGR colours and blink, cursor show and
// hide, synchronized output) and keeps the screen they make, so that a test compares what a
// terminal would show with the page instead of pinning bytes. A sequence it does not know is
// an error, since the writer must send only what terminals have.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ModelCell {
    std::string glyph = "?";  // UTF-8; "?" where nothing has been written since the start
    uint32_t fg = 0xFFFFFFFF, bg = 0xFFFFFFFF;  // 0xRRGGBB; 0xFFFFFFFF the default colour
    bool blink = false;
    bool operator==(const ModelCell&) const = default;
};

struct TerminalModel {
    int cols, rows;
    std::vector<ModelCell> cells;
    int col = 0, row = 0;  // 0-based cursor
    bool cursorVisible = true;
    int scrollTop = 0, scrollBottom;  // 0-based, inclusive
    ModelCell pen;                    // the colours and blink that text is written with
    std::string lastGlyph;            // what REP repeats
    std::vector<std::string> errors;  // sequences it did not know

    TerminalModel(int columns, int lines);
    void feed(std::string_view bytes);
    const ModelCell& at(int c, int r) const { return cells[static_cast<size_t>(r * cols + c)]; }

private:
    void put(const std::string& glyph);
    void csi(char privateMarker, const std::vector<int>& params, char final);
    void sgr(const std::vector<int>& params);
    void insertLines(int count);
    void deleteLines(int count);
    ModelCell blank() const;
};
