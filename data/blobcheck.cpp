#include "data/blobcheck.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr size_t reach = 65536;  // 16-bit offsets reach no further
constexpr size_t longestLine = 80;

// The region's numbers are little-endian, as is every machine a viewer or docpack runs on: the
// line table's starts are read as they lie.
static_assert(std::endian::native == std::endian::little);

uint32_t number(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

}  // namespace

std::string blobFault(const uint8_t* blob, size_t size) {
    const size_t limit = std::min(size, reach);
    if (limit < 6) return "the document region is too small";
    const size_t table = number(blob, 4) & 0xFFFF;
    const size_t count = number(blob + 4, 2);
    if (count > 32767) return "its line count is negative";
    if (table + 4 * count > limit) return "its line table lies outside the document";
    // Each entry's lower half is the line's start; the upper half means nothing.
    const uint8_t* const entries = blob + table;
    const auto startAt = [](const uint8_t* entry) {
        uint16_t start;
        std::memcpy(&start, entry, sizeof start);
        return size_t{start};
    };
    const auto endsInReach = [blob, limit](size_t start) {
        const size_t from = std::min(start, limit);
        const size_t end = std::min(limit, start + longestLine + 1);
        return std::memchr(blob + from, 0, end - from) != nullptr;
    };
    const auto noEnd = [entries](const uint8_t* entry) {
        return "line " + std::to_string((entry - entries) / 4 + 1) + " has no end within " +
               std::to_string(longestLine) + " characters";
    };
    if (count == 0) return "";
    const uint8_t* const lastEntry = entries + 4 * (count - 1);
    size_t start = startAt(entries);
    for (const uint8_t* entry = entries; entry != lastEntry; entry += 4) {
        // Lines mostly follow each other: where the next one starts within a line's reach of
        // this one's start, inside the region, after a NUL, that NUL is this one's end. Only the
        // others are searched.
        const size_t next = startAt(entry + 4);
        const bool endsBeforeNext =
            next - start - 1 <= longestLine && next <= limit && blob[next - 1] == 0;
        if (!endsBeforeNext && !endsInReach(start)) return noEnd(entry);
        start = next;
    }
    if (!endsInReach(start)) return noEnd(lastEntry);
    return "";
}
