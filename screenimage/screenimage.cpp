#include "screenimage/screenimage.h"

#include <cstddef>

#include "platform/console.h"

namespace {

// Positions are byte offsets from the start of the page, so that nothing off it is touched.
struct Decoder {
    ptrdiff_t rowStart;
    ptrdiff_t position;
    uint8_t attribute = 0;

    void write(uint8_t ch) {
        if (position >= 0 && position < pageBytes) {
            textPage[position] = ch;
            textPage[position + 1] = attribute;
        }
        position += 2;
    }
};

}  // namespace

void decodeScreenImage(const uint8_t* source, uint8_t* destination, uint16_t length) {
    const ptrdiff_t start = destination - textPage;
    Decoder decoder{start, start};
    const uint8_t* end = source + length;
    for (const uint8_t* p = source; p < end;) {
        const uint8_t code = *p++;
        if (code >= 32) {
            decoder.write(code);
        } else if (code <= 15) {
            decoder.attribute = static_cast<uint8_t>((decoder.attribute & 0xF0) | code);
        } else if (code <= 23) {
            decoder.attribute = static_cast<uint8_t>((decoder.attribute & 0x8F) | (code - 16) << 4);
        } else if (code == 24) {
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
