#pragma once
// A private tmux server running one program in an 80 x 25 pane, for end-to-end tests: keys
// go in with send-keys, the screen comes back from capture-pane with its colours.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

struct Cell {
    std::string glyph;           // UTF-8
    std::optional<uint32_t> fg;  // 0xRRGGBB of a 24-bit colour; empty for the default
    std::optional<uint32_t> bg;
    bool blink = false;
    bool operator==(const Cell&) const = default;
};
using Screen = std::vector<std::vector<Cell>>;

// How long a test waits for a state before it fails: generous, since a loaded machine may take
// seconds where an idle one takes milliseconds, and a state that comes ends the wait at once.
inline constexpr std::chrono::seconds patience{30};

struct Tmux {
    TempDir folder;
    std::string dir;  // socket, status file and logs live here
    std::string socket;

    Tmux(int cols, int rows, const std::string& term = "tmux-256color");
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    std::string tmux(std::vector<std::string> args);
    // Starts command in the pane; when it ends its exit status goes to a file and the pane
    // stays, showing what the program left on the terminal.
    void start(const std::string& command);
    void keys(const std::vector<std::string>& tmuxKeyNames);
    // A lone ESC, sent on its own; returns once the screen shows that the program took it.
    void escape();
    void literal(const std::string& bytes);
    Screen capture();
    std::string row(int row);  // 1-based, the glyphs as UTF-8
    // Polls the screen until the check holds; false after the timeout.
    bool waitFor(const std::function<bool(const Screen&)>& check,
                 std::chrono::milliseconds timeout = patience);
    bool waitForText(int row, const std::string& text);
    // The program's exit status, once it has ended.
    std::optional<int> exitStatus(std::chrono::milliseconds timeout = patience);
    std::string format(const std::string& tmuxFormat);  // display-message -p

    // Starts command (the viewer) and goes from its menu into the viewer.
    bool openViewer(const std::string& command);
    // From the viewer: back to the menu, to the closing picture, and out; the exit status.
    std::optional<int> quitFromViewer();
};

std::string rowText(const Screen& screen, int row);
// Whether the screen shows a menu: the sample's, or one docpack made for a text.
bool menuShown(const Screen& screen);
