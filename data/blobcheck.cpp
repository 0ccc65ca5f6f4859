#include "data/blobcheck.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t reach = 65536;  // 16-bit offsets reach no further
constexpr size_t longestLine = 80;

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
    const auto startOf = [&](size_t i) {
        return size_t{blob[table + 4 * i]} | size_t{blob[table + 4 * i + 1]} << 8;
    };
    size_t start = count > 0 ? startOf(0) : 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t from = std::min(start, limit);
        const size_t end = std::min(limit, start + longestLine + 1);
        // Lines mostly follow each other: the byte before the next one's start is this one's
        // end, where it is a NUL within reach; only the others are searched.
        const size_t next = i + 1 < count ? startOf(i + 1) : 0;
        const bool endsBeforeNext = next > from && next <= end && blob[next - 1] == 0;
        start = next;
        if (endsBeforeNext) continue;
        if (std::memchr(blob + from, 0, end - from) == nullptr)
            return "line " + std::to_string(i + 1) + " has no end within " +
                   std::to_string(longestLine) + " characters";
    }
    return "";
}
