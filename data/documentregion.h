#pragma once
// The reserved area of the program image that carries the document. docpack finds it in a
// built viewer by the marker in its unread tail and stamps a new document into it.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t documentRegionSize = 200000;

// Only a macro can keep this text out of every object but the region itself: a named
// constant used anywhere else in the viewer would put a second copy into the image.
#define DOCUMENT_REGION_MARKER \
    "\x7f"                     \
    "docviewer document region 8c1f4e27a9b3d605\x7f"
inline constexpr size_t documentRegionMarkerSize = sizeof(DOCUMENT_REGION_MARKER);

extern const std::array<uint8_t, documentRegionSize> documentRegion;
