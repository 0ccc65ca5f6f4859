#include "data/documentregion.h"

namespace {

// An empty document (no lines, the table right after the header), and the marker at the very
// end, whose final NUL also ends any text that a damaged table would point into the tail.
constexpr std::array<uint8_t, documentRegionSize> emptyRegion() {
    std::array<uint8_t, documentRegionSize> region{};
    region[0] = 6;
    const char marker[] = DOCUMENT_REGION_MARKER;
    for (size_t i = 0; i < documentRegionMarkerSize; ++i)
        region[documentRegionSize - documentRegionMarkerSize + i] = static_cast<uint8_t>(marker[i]);
    return region;
}

}  // namespace

extern const std::array<uint8_t, documentRegionSize> documentRegion = emptyRegion();
