/*
 * Settles mouse support and synchronized output from the terminal's mode replies, falling back on
 * the type name for the mouse alone.
 */
#include "platform/terminal/terminalanswers.h"

#include <string_view>

namespace {

// Terminal types that report the mouse in SGR form; linux, vt100, dumb and the like do not.
bool typeReportsMouse(std::string_view name) {
    constexpr std::string_view families[] = {
        "xterm", "tmux",    "screen", "rxvt",  "vte",    "gnome", "konsole", "alacritty", "kitty",
        "foot",  "wezterm", "st-",    "putty", "mintty", "iterm", "contour", "ghostty",   "rio"};
    // Compared whole, since "st" as a prefix would also take in unrelated names; "st-256color"
    // matches through "st-".
    if (name == "st") return true;
    for (const std::string_view family : families)
        if (name.starts_with(family)) return true;
    return false;
}

}  // namespace

MouseAnswer mouseAnswer(const std::vector<TerminalReply>& replies, bool answeredAttributes,
                        const char* termName) {
    bool modeAnswered = false, mouseRecognised = false, synchronized = false;
    for (const TerminalReply& reply : replies) {
        if (reply.kind != TerminalReply::Kind::modeReport) continue;
        if (reply.mode == 1003 || reply.mode == 1006) {
            modeAnswered = true;
            mouseRecognised = mouseRecognised || reply.value != 0;
        } else if (reply.mode == 2026) {
            // 1 is set and 2 is reset, so the mode can be switched; 0 (unknown) and the permanent
            // states 3 and 4 don't count.
            synchronized = reply.value == 1 || reply.value == 2;
        }
    }
    bool mouse = mouseRecognised;
    // A reply of value 0 counts as an answer too: an "xterm" that denies both modes gets no mouse.
    if (!modeAnswered)
        mouse = answeredAttributes && termName != nullptr && typeReportsMouse(termName);
    return {mouse, synchronized};
}
