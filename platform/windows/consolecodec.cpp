#include "platform/windows/consolecodec.h"

#include "platform/codepage437.h"

namespace {

constexpr uint32_t rightAlt = 0x0001, leftAlt = 0x0002, rightCtrl = 0x0004, leftCtrl = 0x0008,
                   shift = 0x0010;
constexpr uint32_t mouseMoved = 0x0001, mouseWheeled = 0x0004;

struct VirtualKey {
    uint16_t key;
    uint8_t scan;
};
// The keys that type nothing, by virtual key: F1-F12, the cursor and editing keys.
constexpr VirtualKey extendedKeys[] = {
    {0x70, 59}, {0x71, 60}, {0x72, 61}, {0x73, 62}, {0x74, 63},  {0x75, 64},
    {0x76, 65}, {0x77, 66}, {0x78, 67}, {0x79, 68}, {0x7A, 133}, {0x7B, 134},
    {0x24, 71}, {0x26, 72}, {0x21, 73}, {0x25, 75}, {0x27, 77},  {0x23, 79},
    {0x28, 80}, {0x22, 81}, {0x2D, 82}, {0x2E, 83},
};
constexpr uint16_t virtualEscape = 0x1B, virtualTab = 0x09;

std::string extended(uint8_t scan) {
    std::string bytes(2, '\0');
    bytes[1] = static_cast<char>(scan);
    return bytes;
}

}  // namespace

void pageToConsoleCells(const uint8_t* page, ConsoleCell* cells) {
    for (int i = 0; i < 2000; ++i)
        cells[i] = {static_cast<uint16_t>(glyphOf(page[2 * i])),
                    static_cast<uint16_t>(page[2 * i + 1] & 0x7F)};
}

std::string keyBytes(const ConsoleKey& key) {
    if (!key.down) return "";
    std::string one;
    const bool alt = (key.controlState & (leftAlt | rightAlt)) != 0;
    const bool ctrl = (key.controlState & (leftCtrl | rightCtrl)) != 0;
    for (const VirtualKey& virtualKey : extendedKeys)
        if (virtualKey.key == key.virtualKey) one = extended(virtualKey.scan);
    if (!one.empty()) {
    } else if (key.virtualKey == virtualEscape) {
        one = "\x1b";
    } else if (key.virtualKey == virtualTab && (key.controlState & shift) != 0) {
        one = extended(15);
    } else if (key.character != 0 && alt && !ctrl && key.scanCode >= 16 && key.scanCode <= 50) {
        one = extended(static_cast<uint8_t>(key.scanCode));  // Alt and a letter: its scan code
    } else if (key.character == '\r' || key.character == '\n') {
        one = "\r";
    } else if (key.character != 0 && key.character < 0x20) {
        one = std::string(1, static_cast<char>(key.character));  // Ctrl+X is 24, as on a PC
    } else if (key.character != 0) {
        const int byte = printableByteOf(key.character);
        if (byte >= 0) one = std::string(1, static_cast<char>(byte));
    }
    std::string bytes;
    for (int i = 0; i < (key.repeat > 0 ? key.repeat : 1); ++i) bytes += one;
    return bytes;
}

int verticalMotion(MouseTracker& tracker, const ConsoleMouse& mouse) {
    if ((mouse.eventFlags & mouseWheeled) != 0) {
        const auto delta = static_cast<int16_t>(mouse.buttonState >> 16);
        return delta > 0 ? -(delta + 119) / 120 : (-delta + 119) / 120;
    }
    if (mouse.eventFlags != 0 && (mouse.eventFlags & mouseMoved) == 0) return 0;
    const int motion = tracker.lastRow < 0 ? 0 : mouse.row - tracker.lastRow;
    tracker.lastRow = mouse.row;
    return motion;
}
