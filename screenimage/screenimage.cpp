/*
 * Unpacks a byte-coded picture into cells of a character and an attribute. One loop reads the
 * codes and updates a small state, the attribute and the write position, which later characters
 * use. Input that ends inside a run's arguments ends the decoding there.
 */
#include "screenimage/screenimage.h"

#include <cstddef>

#include "platform/console.h"

namespace {

// Positions are byte offsets from the page's first cell, so that nothing off it is touched.
struct Decoder {
    uint8_t* page;
    ptrdiff_t rowStart = 0;
    ptrdiff_t position = 0;
    uint8_t attribute = 0;

    void write(uint8_t ch) {
        // Past the page's end the position still moves on, so later codes are read as usual and
        // write nothing.
        if (position < pageBytes) {
            page[position] = ch;
            page[position + 1] = attribute;
        }
        position += 2;
    }
};

}  // namespace

void decodeScreenImage(const uint8_t* source, uint8_t* destination, uint16_t length) {
    Decoder decoder{destination};
    const uint8_t* end = source + length;
    for (const uint8_t* p = source; p < end;) {
        const uint8_t code = *p++;
        if (code >= 32) {
            decoder.write(code);
        } else if (code <= 15) {
            decoder.attribute = static_cast<uint8_t>((decoder.attribute & 0xF0) | code);
        } else if (code <= 23) {
            // The mask keeps blink and foreground: 0x07 with code 17 becomes 0x17.
            decoder.attribute = static_cast<uint8_t>((decoder.attribute & 0x8F) | (code - 16) << 4);
        } else if (code == 24) {
            // Counted from the row's start, not from the position, so a row may end early.
            decoder.rowStart += 160;
            decoder.position = decoder.rowStart;
        } else if (code == 25) {
            if (end - p < 1) return;
            const int count = *p++ + 1;
            for (int i = 0; i < count; ++i) decoder.write(' ');
        } else if (code == 26) {
            if (end - p < 2) return;
            const int count = *p++ + 1;
            const uint8_t ch = *p++;
            for (int i = 0; i < count; ++i) decoder.write(ch);
        } else if (code == 27) {
            decoder.attribute ^= 0x80;
        }
    }
}
