/*
 * Runs a program in a tmux session of its own and reads its screen back as cells of text and
 * colour. Every request goes through one helper that calls the tmux client on a private socket,
 * and the session is made first with a placeholder that start() then replaces. Input is sent as
 * key names or raw bytes; output is captured with its escape sequences and parsed into a Screen,
 * which the waiting methods poll until a check holds or time runs out. The exit status takes
 * another way, through a file the shell writes when the command ends. Callers should wait for a
 * screen before sending the keys meant for it.
 */
#include "tests/e2e/tmux.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "data/codepages.h"

Tmux::Tmux(int cols, int rows, const std::string& term)
    : folder("e2e"), dir(folder.path), socket(dir + "/socket") {
    int status = 0;
    runCommand({"tmux", "-V"}, &status);
    if (status != 0)
        throw std::runtime_error("tmux is not installed: the end-to-end tests need it");
    // The sleep only keeps the session alive until start() puts a program in the pane.
    tmux({"new-session", "-d", "-s", "e2e", "-x", std::to_string(cols), "-y", std::to_string(rows),
          "sleep 100000"});
    // Only once the session exists: before, tmux 3.3a crashes on it.
    tmux({"set", "-g", "window-size", "manual"});
    // This and COLORTERM reach only processes started later, which is enough because start()
    // respawns the pane.
    tmux({"set", "-g", "default-terminal", term});
    // A terminal with 24-bit colour under tmux, as the screens below expect their colours.
    tmux({"set-environment", "-g", "COLORTERM", "truecolor"});
}

Tmux::~Tmux() {
    // The members are destroyed after this body, so the server is stopped while its socket and
    // folder still exist.
    tmux({"kill-server"});
}

std::string Tmux::tmux(std::vector<std::string> args) {
    // The private socket keeps the tests away from a tmux the user has running, and /dev/null as
    // configuration keeps the user's settings out. -u has tmux use UTF-8.
    args.insert(args.begin(), {"tmux", "-u", "-S", socket, "-f", "/dev/null"});
    return runCommand(args);
}

void Tmux::start(const std::string& command) {
    // The command is a shell line, so it may begin with "cd folder &&"; the status written is that
    // of the whole line. The last sleep keeps the pane open for later captures.
    tmux({"respawn-pane", "-k", "-t", "e2e",
          command + "; echo $? > " + dir + "/status; exec sleep 100000"});
}

void Tmux::keys(const std::vector<std::string>& tmuxKeyNames) {
    std::vector<std::string> args = {"send-keys", "-t", "e2e"};
    args.insert(args.end(), tmuxKeyNames.begin(), tmuxKeyNames.end());
    tmux(args);
}

// The screen changes once the program has taken the ESC alone: a key sent after it cannot
// arrive in the same read and make Alt and a letter of it.
void Tmux::escape() {
    // Taken before the key is sent: a quick program could otherwise change the screen first, and
    // the wait would see no difference. If ESC changes nothing, this returns after the full
    // timeout without saying so.
    const Screen before = capture();
    keys({"Escape"});
    waitFor([&](const Screen& now) { return now != before; });
}

void Tmux::literal(const std::string& bytes) {
    tmux({"send-keys", "-t", "e2e", "-l", bytes});
}

namespace {

// The 16 standard colours as the VGA palette has them, so that a 16-colour screen (the Linux
// console's, wine's) reads as the same colours as a 24-bit one.
uint32_t sgrColour(int index, bool bright) {
    // The index must be 0 to 7. Colour 3 is brown here, 0xAA5500, and becomes yellow only in the
    // bright table.
    static constexpr uint32_t normal[] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500,
                                          0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA};
    static constexpr uint32_t light[] = {0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                         0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    return (bright ? light : normal)[index];
}

// Applies the parameters between ESC[ and m to the pen, in order. "0;38;2;255;255;85" first resets
// it, then sets the foreground to 0xFFFF55.
void applySgr(const std::string& params, Cell& pen) {
    std::vector<int> values;
    std::stringstream in(params);
    for (std::string part; std::getline(in, part, ';');)
        values.push_back(part.empty() ? 0 : std::stoi(part));
    // ESC[m without parameters means the same as ESC[0m, a full reset.
    if (values.empty()) values.push_back(0);
    for (size_t i = 0; i < values.size(); ++i) {
        const int v = values[i];
        if (v == 0) {
            pen = Cell{};
        } else if (v == 5) {
            pen.blink = true;
        } else if (v == 25) {
            pen.blink = false;
        } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
            const uint32_t rgb =
                static_cast<uint32_t>(values[i + 2] << 16 | values[i + 3] << 8 | values[i + 4]);
            (v == 38 ? pen.fg : pen.bg) = rgb;
            // Steps over the operands, which would otherwise be read as attributes: a blue part of
            // 0 would reset the pen.
            i += 4;
        } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            // A colour given by palette index is stepped over and leaves the pen as it was.
            i += 2;
        } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
            // The last digit is the colour: 91 gives index 1 of the bright table, 0xFF5555.
            pen.fg = sgrColour(v % 10, v >= 90);
        } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
            pen.bg = sgrColour(v % 10, v >= 100);
        } else if (v == 39) {
            pen.fg.reset();
        } else if (v == 49) {
            pen.bg.reset();
        }
    }
}

}  // namespace

Screen Tmux::capture() {
    // -e keeps the colour sequences and -N the trailing spaces, without which rows would be
    // shorter than the pane and columns at their end missing.
    const std::string text = tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"});
    Screen screen;
    Cell pen;  // SGR state carries across lines
    std::vector<Cell> line;
    for (size_t pos = 0; pos < text.size();) {
        if (text[pos] == '\n') {
            screen.push_back(std::move(line));
            line.clear();
            ++pos;
        } else if (text[pos] == '\x1b' && pos + 1 < text.size() && text[pos + 1] == '[') {
            // A sequence ends at its first byte from 0x40 to 0x7E. Only those ending in m change
            // the pen; one cut off by the end of the text ends the loop.
            size_t end = pos + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
            if (end < text.size() && text[end] == 'm')
                applySgr(text.substr(pos + 2, end - pos - 2), pen);
            pos = end + 1;
        } else {
            size_t next = pos;
            char32_t ch = 0;
            // Bytes that do not decode become cells of one byte each, so the loop always moves on.
            if (decodeUtf8(text, next, ch) != Utf8Result::ok) next = pos + 1;
            Cell cell = pen;
            cell.glyph = text.substr(pos, next - pos);
            line.push_back(cell);
            pos = next;
        }
    }
    if (!line.empty()) screen.push_back(std::move(line));
    return screen;
}

std::string rowText(const Screen& screen, int row) {
    std::string text;
    // A row outside the screen reads as empty, so a wait for text on it goes on polling instead of
    // failing.
    if (row < 1 || row > static_cast<int>(screen.size())) return text;
    for (const Cell& cell : screen[static_cast<size_t>(row - 1)]) text += cell.glyph;
    return text;
}

std::string Tmux::row(int r) {
    return rowText(capture(), r);
}

bool Tmux::waitFor(const std::function<bool(const Screen&)>& check,
                   std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The check runs at least once, even with a timeout of zero.
    do {
        if (check(capture())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

bool Tmux::waitForText(int r, const std::string& text) {
    return waitFor([&](const Screen& s) { return rowText(s, r).find(text) != std::string::npos; });
}

std::optional<int> Tmux::exitStatus(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        std::ifstream in(dir + "/status");
        int status = -1;
        // Reading fails while the file is missing, and also while the shell has created it but not
        // yet written the number; both mean trying again.
        if (in >> status) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

std::string Tmux::format(const std::string& tmuxFormat) {
    std::string out = tmux({"display-message", "-p", "-t", "e2e", tmuxFormat});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The menu, the sample's or one docpack made for a text: its first choice on row 17.
bool menuShown(const Screen& screen) {
    const std::string choice = rowText(screen, 17);
    return choice.find("Use our own viewer") != std::string::npos ||
           choice.find("Read it here") != std::string::npos;
}

bool Tmux::openViewer(const std::string& command) {
    start(command);
    if (!waitFor(menuShown)) return false;
    keys({"Enter"});
    return waitForText(2, "% Read");
}

std::optional<int> Tmux::quitFromViewer() {
    escape();
    // An empty result means either that the menu did not come back or that the program did not end
    // in time. A comparison with 0 fails for both.
    if (!waitFor(menuShown)) return std::nullopt;
    escape();
    keys({"q"});
    return exitStatus();
}
