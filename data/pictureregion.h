#pragma once
// The reserved area of the program image that carries the menu picture, the closing picture
// and the farewell line. The build fills it with the project's own; docpack finds it in a
// built viewer by the marker in its unread tail and stamps an author's into a copy.
//
// From its first byte: the menu picture's length (2 bytes, little-endian) and its packed
// bytes, the closing picture's likewise, then the farewell line's length, its coded text in
// code page 437 and a NUL.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t pictureRegionSize = 40000;
// Any 80 x 25 picture packs into less: at most 6 bytes a cell and one a row.
inline constexpr size_t largestPicture = 16384;
inline constexpr size_t largestFarewell = 511;

// A macro for the reason the document region's marker is one.
#define PICTURE_REGION_MARKER \
    "\x7f"                    \
    "docviewer picture region 3d9e51a0c7b2f846\x7f"
inline constexpr size_t pictureRegionMarkerSize = sizeof(PICTURE_REGION_MARKER);

struct PackedPicture {
    const uint8_t* bytes = nullptr;
    uint16_t length = 0;
};

struct CarriedPictures {
    PackedPicture menu, closing;
    const char* farewell = nullptr;  // coded, NUL-terminated
};

// The pictures and the farewell in the region; false when the region is damaged: a length
// that runs past it or past its limit, or a farewell without its NUL.
bool readPictureRegion(const uint8_t* region, CarriedPictures& out);
// The region's content (without the marker) for the pictures and the farewell given.
std::vector<uint8_t> pictureRegionContent(const std::vector<uint8_t>& menu,
                                          const std::vector<uint8_t>& closing,
                                          const std::string& farewell);

// The whole region for content that the build made: the content, zeros, the marker last.
template <size_t N>
constexpr std::array<uint8_t, pictureRegionSize> pictureRegionHolding(const uint8_t (&content)[N]) {
    static_assert(N <= pictureRegionSize - pictureRegionMarkerSize);
    std::array<uint8_t, pictureRegionSize> region{};
    for (size_t i = 0; i < N; ++i) region[i] = content[i];
    const char marker[] = PICTURE_REGION_MARKER;
    for (size_t i = 0; i < pictureRegionMarkerSize; ++i)
        region[pictureRegionSize - pictureRegionMarkerSize + i] = static_cast<uint8_t>(marker[i]);
    return region;
}

extern const std::array<uint8_t, pictureRegionSize> pictureRegion;
