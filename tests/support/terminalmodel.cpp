/*
 * Interprets a byte stream as a terminal would and keeps the resulting screen as a grid of cells.
 * feed splits the bytes into text, CR, LF and CSI sequences; text goes to put, and a parsed
 * sequence goes to csi, which moves the cursor, erases, scrolls or hands colours to sgr. The
 * cursor, the scroll region and the pen are shared state that carries over from one sequence, and
 * one call of feed, to the next. What is not understood is added to errors and parsing goes on,
 * except after a sequence cut off at the end of the bytes.
 */
#include "tests/support/terminalmodel.h"

#include <algorithm>

namespace {

// The 16 standard colours as the VGA palette has them, so that a 16-colour frame reads as the
// same colours as a 24-bit one.
constexpr uint32_t standardColours[16] = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

// Indices 0 to 15 are the standard colours, 16 to 231 a cube of six levels a channel, and 232 to
// 255 a grey ramp. Index 196 is cube position 180: 180 / 36 = 5, 180 / 6 % 6 = 0 and 180 % 6 = 0,
// which gives 0xFF0000. Index 255 gives the grey level 8 + 10 * 23 = 238.
uint32_t colour256(int index) {
    if (index < 16) return standardColours[index];
    if (index >= 232) {
        const auto level = static_cast<uint32_t>(8 + 10 * (index - 232));
        return level << 16 | level << 8 | level;
    }
    constexpr uint32_t levels[] = {0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return levels[cube / 36] << 16 | levels[cube / 6 % 6] << 8 | levels[cube % 6];
}

}  // namespace

TerminalModel::TerminalModel(int columns, int lines)
    : cols(columns),
      rows(lines),
      cells(static_cast<size_t>(columns * lines)),
      scrollBottom(lines - 1) {}

// An erased cell takes the pen's colours, not the default ones, so an erase under a coloured
// background paints that background. Blink is dropped, since a space has nothing to blink.
ModelCell TerminalModel::blank() const {
    ModelCell cell = pen;
    cell.glyph = " ";
    cell.blink = false;
    return cell;
}

void TerminalModel::put(const std::string& glyph) {
    ModelCell& cell = cells[static_cast<size_t>(row * cols + col)];
    cell = pen;
    cell.glyph = glyph;
    lastGlyph = glyph;
    // Without autowrap the cursor stays on the last column.
    if (col < cols - 1) ++col;
}

// Lines opened by a scroll hold what nobody knows, so that a frame that leaves one unpainted
// shows as a difference.
void TerminalModel::insertLines(int count) {
    if (row < scrollTop || row > scrollBottom) return;
    for (int r = scrollBottom; r >= row; --r)
        for (int c = 0; c < cols; ++c)
            cells[static_cast<size_t>(r * cols + c)] =
                r - count >= row ? cells[static_cast<size_t>((r - count) * cols + c)] : ModelCell{};
    col = 0;
}

void TerminalModel::deleteLines(int count) {
    if (row < scrollTop || row > scrollBottom) return;
    // The mirror of insertLines: it runs from the top down because each line is taken from one
    // further below. Lines without a source inside the region become unknown cells.
    for (int r = row; r <= scrollBottom; ++r)
        for (int c = 0; c < cols; ++c)
            cells[static_cast<size_t>(r * cols + c)] =
                r + count <= scrollBottom ? cells[static_cast<size_t>((r + count) * cols + c)]
                                          : ModelCell{};
    col = 0;
}

void TerminalModel::sgr(const std::vector<int>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        // An omitted parameter arrives as -1 and counts as 0, a reset.
        const int v = params[i] < 0 ? 0 : params[i];
        if (v == 0) {
            pen = ModelCell{};
        } else if (v == 5) {
            pen.blink = true;
        } else if (v == 25) {
            pen.blink = false;
        } else if ((v == 38 || v == 48) && i + 4 < params.size() && params[i + 1] == 2) {
            (v == 38 ? pen.fg : pen.bg) =
                static_cast<uint32_t>(params[i + 2] << 16 | params[i + 3] << 8 | params[i + 4]);
            // Steps over the colour's own parameters. Otherwise the 5 in 38;2;5;0;0 would be read
            // again as the code for blink.
            i += 4;
        } else if ((v == 38 || v == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            (v == 38 ? pen.fg : pen.bg) = colour256(params[i + 2]);
            i += 2;
        } else if (v >= 30 && v <= 37) {
            pen.fg = standardColours[v - 30];
        } else if (v >= 90 && v <= 97) {
            pen.fg = standardColours[v - 90 + 8];
        } else if (v >= 40 && v <= 47) {
            pen.bg = standardColours[v - 40];
        } else if (v == 39) {
            pen.fg = ModelCell{}.fg;
        } else if (v == 49) {
            pen.bg = ModelCell{}.bg;
        } else {
            errors.push_back("SGR " + std::to_string(v));
        }
    }
}

void TerminalModel::csi(char privateMarker, const std::vector<int>& params, char final) {
    // An omitted parameter and an explicit 0 both give the default, as cursor moves and counts
    // expect.
    const auto param = [&params](size_t i, int otherwise) {
        return i < params.size() && params[i] > 0 ? params[i] : otherwise;
    };
    const int n = param(0, 1);
    if (privateMarker == '?') {
        for (const int mode : params) {
            if (mode == 25) cursorVisible = final == 'h';
            // Synchronized output only holds the frame back until it is whole.
            if (mode != 25 && mode != 2026) errors.push_back("mode " + std::to_string(mode));
        }
        return;
    }
    switch (final) {
        case 'H':
        case 'f':
            row = std::clamp(param(0, 1) - 1, 0, rows - 1);
            col = std::clamp(param(1, 1) - 1, 0, cols - 1);
            break;
        case 'A':
            // The scroll region stops a cursor that starts at or below its top line. One that is
            // already above it may go on to the first line of the screen; moving down mirrors this
            // at the bottom.
            row = std::max(row - n, row >= scrollTop ? scrollTop : 0);
            break;
        case 'B':
            row = std::min(row + n, row <= scrollBottom ? scrollBottom : rows - 1);
            break;
        case 'C':
            col = std::min(col + n, cols - 1);
            break;
        case 'D':
            col = std::max(col - n, 0);
            break;
        case 'G':
            col = std::clamp(n - 1, 0, cols - 1);
            break;
        case 'd':
            row = std::clamp(n - 1, 0, rows - 1);
            break;
        case 'J':
            if (param(0, 0) != 2) errors.push_back("ED " + std::to_string(param(0, 0)));
            std::fill(cells.begin(), cells.end(), blank());
            break;
        case 'K':
            for (int c = param(0, 0) == 0 ? col : 0; c < cols; ++c)
                cells[static_cast<size_t>(row * cols + c)] = blank();
            break;
        case 'X':
            for (int c = col; c < col + n && c < cols; ++c)
                cells[static_cast<size_t>(row * cols + c)] = blank();
            break;
        case 'L':
            insertLines(n);
            break;
        case 'M':
            deleteLines(n);
            break;
        case 'r':
            scrollTop = param(0, 1) - 1;
            scrollBottom = param(1, rows) - 1;
            row = col = 0;  // setting the region homes the cursor
            break;
        case 'b':
            // Going through put makes a repeat advance the cursor and stop at the last column just
            // as typed text does.
            for (int k = 0; k < n; ++k) put(lastGlyph);
            break;
        case 'n':  // a report asked for: the model has nobody to answer
            break;
        case 'm':
            sgr(params.empty() ? std::vector<int>{0} : params);
            break;
        default:
            errors.push_back(std::string("CSI ") + final);
    }
}

void TerminalModel::feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const char byte = bytes[i];
        if (byte == '\r') {
            col = 0;
            ++i;
        } else if (byte == '\n') {
            // On the region's bottom line a line feed scrolls the region. deleteLines works from
            // the cursor's row, so the row is set to the top of the region for the call and then
            // put back.
            if (row == scrollBottom) {
                const int saved = row;
                row = scrollTop;
                deleteLines(1);
                row = saved;
            } else if (row < rows - 1) {
                ++row;
            }
            ++i;
        } else if (byte == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t end = i + 2;
            char privateMarker = 0;
            if (end < bytes.size() && (bytes[end] == '?' || bytes[end] == '>'))
                privateMarker = bytes[end++];
            std::vector<int> params;
            // -1 stands for a parameter without digits. In CSI ;5H the list becomes -1 and 5, so
            // the row falls back to its default of 1 and the column is 5, which puts the 0-based
            // cursor at row 0, column 4.
            int value = -1;
            for (; end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E); ++end) {
                if (bytes[end] >= '0' && bytes[end] <= '9') {
                    value = (value < 0 ? 0 : value * 10) + (bytes[end] - '0');
                } else if (bytes[end] == ';') {
                    params.push_back(value);
                    value = -1;
                } else {
                    errors.push_back("intermediate in CSI");
                }
            }
            if (end >= bytes.size()) {
                errors.push_back("CSI cut off");
                return;
            }
            // The last parameter has no semicolon after it and is added here. A sequence without
            // parameters keeps an empty list, which csi can tell from a list of omitted ones.
            if (value >= 0 || !params.empty()) params.push_back(value);
            csi(privateMarker, params, bytes[end]);
            i = end + 1;
        } else if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) {
            errors.push_back("control byte " + std::to_string(static_cast<int>(byte)));
            ++i;
        } else {
            // A lead byte takes its UTF-8 continuation bytes with it, so one code point fills one
            // cell.
            size_t length = 1;
            while (i + length < bytes.size() && (bytes[i + length] & 0xC0) == 0x80) ++length;
            put(std::string(bytes.substr(i, length)));
            i += length;
        }
    }
}
