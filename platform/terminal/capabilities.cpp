#include "platform/terminal/capabilities.h"

#include <string_view>

namespace {

// Terminal types known to report the mouse in SGR form, for a terminal that answers the device
// attributes but not the mode queries (tmux). screen before 4.7 and some rxvt report in the X10
// form only, which cannot give a row past 223: they are not among them.
bool typeReportsMouse(std::string_view name) {
    constexpr std::string_view families[] = {
        "xterm",   "tmux", "vte",   "gnome",  "konsole", "alacritty", "kitty",   "foot",
        "wezterm", "st-",  "putty", "mintty", "iterm",   "contour",   "ghostty", "rio"};
    if (name == "st") return true;
    for (const std::string_view family : families)
        if (name.starts_with(family)) return true;
    return false;
}

}  // namespace

bool canShowScreen(const char* termName) {
    const std::string_view name = termName != nullptr ? termName : "";
    return !name.empty() && name != "dumb";
}

FrameOptions environmentOptions(const char* termName, const char* colorTerm) {
    const std::string_view name = termName != nullptr ? termName : "";
    const std::string_view colours = colorTerm != nullptr ? colorTerm : "";
    FrameOptions options;
    if (colours == "truecolor" || colours == "24bit" || name.ends_with("-direct"))
        options.colours = ColourDepth::trueColor;
    else if (name.find("256color") != std::string_view::npos)
        options.colours = ColourDepth::cube256;
    else
        options.colours = ColourDepth::sixteen;
    // The Linux console has no REP; the probe decides for the others.
    options.repeat = name != "linux";
    return options;
}

TerminalAnswers readAnswers(const std::vector<TerminalReply>& replies, bool answeredAttributes,
                            const char* termName, int probeCol) {
    const std::string_view name = termName != nullptr ? termName : "";
    bool modeAnswered = false, mouseRecognised = false, synchronized = false, keys = false;
    // The Linux console has no REP; other terminals of today do.
    bool repeat = name != "linux";
    for (const TerminalReply& reply : replies) {
        if (reply.kind == TerminalReply::Kind::cursorReport && probeCol > 0) {
            if (reply.second == probeCol + 2) repeat = true;
            if (reply.second == probeCol + 1) repeat = false;
        }
        if (reply.kind == TerminalReply::Kind::keyboardFlags) keys = true;
        if (reply.kind != TerminalReply::Kind::modeReport) continue;
        if (reply.first == 1006) {
            modeAnswered = true;
            mouseRecognised = reply.second != 0;
        } else if (reply.first == 2026) {
            synchronized = reply.second == 1 || reply.second == 2;
        }
    }
    const bool mouse =
        modeAnswered ? mouseRecognised : answeredAttributes && typeReportsMouse(name);
    return {mouse, synchronized, repeat, keys};
}
