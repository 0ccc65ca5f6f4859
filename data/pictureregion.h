#pragma once
// The reserved area of the program image that carries the menu picture, the closing picture
// and the farewell line. The build fills it with the project's own; docpack finds it in a
// built viewer by the marker in its unread tail and stamps an author's into a copy.
//
// From its first byte: the menu picture's length (2 bytes, little-endian) and its packed
// bytes, the closing picture's likewise, then the farewell line's length, its coded text and a
// NUL, then what a viewer carries besides: entries of a kind (1 byte: 1 the code page, as its
// number in 2 bytes; 2 the export's text as UTF-8, no bytes; 3 the viewer's own words, a text
// and a NUL for each place of data/viewerwords.h in its order; 4 the export's file name and a
// NUL), a length (2 bytes) and their bytes, up to a kind 0. A viewer of code page 437 has no entry,
// as viewers had none before there were others. Its unread tail ends with the seal of the program
// around it (8 bytes, little-endian: a digest of everything but the two regions, written once the
// program is linked, 0 before), the name of the machine the viewer was built for (linux-x86_64,
// linux-arm64, windows, web), NUL-padded, and the marker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/codepages.h"
#include "data/viewerwords.h"

inline constexpr size_t pictureRegionSize = 40000;
// Any 80 x 25 picture packs into less: at most 6 bytes a cell and one a row.
inline constexpr size_t largestPicture = 16384;
inline constexpr size_t largestFarewell = 511;

// A macro for the reason the document region's marker is one.
#define PICTURE_REGION_MARKER \
    "\x7f"                    \
    "docviewer picture region 3d9e51a0c7b2f846\x7f"
inline constexpr size_t pictureRegionMarkerSize = sizeof(PICTURE_REGION_MARKER);
inline constexpr size_t sealSize = 8, targetNameSize = 16;
// The room for the pictures and the farewell, before the seal, the target's name and the marker.
inline constexpr size_t pictureRegionRoom =
    pictureRegionSize - sealSize - targetNameSize - pictureRegionMarkerSize;
inline constexpr size_t sealOffset = pictureRegionRoom;
inline constexpr size_t targetNameOffset = pictureRegionRoom + sealSize;

struct PackedPicture {
    const uint8_t* bytes = nullptr;
    uint16_t length = 0;
};

// The file the export writes unless the viewer names another.
inline constexpr char usualExportName[] = "ASCII.DOX";

struct CarriedPictures {
    PackedPicture menu, closing;
    const char* farewell = nullptr;       // coded, NUL-terminated
    CodePage codePage = CodePage::cp437;  // of the document, the pictures and the farewell
    bool exportsUtf8 = false;             // the export and the printer get UTF-8, not the page
    const char* words = nullptr;  // the first of the words, each after the other's NUL; or none
    const char* exportName = usualExportName;
};

// Whether name is a file name the export may write: a DOS name of eight letters, digits, - or _
// at most, then perhaps a dot and three more, no device's; nothing that leaves the current folder.
bool isExportName(std::string_view name);
// Whether DOS and Windows open a device by the name, whatever its suffix: CON, PRN, AUX, NUL,
// COM0 to COM9 and LPT0 to LPT9 (Windows reserves the zeros too).
bool namesDevice(std::string_view name);
// What docpack says of a device's name.
inline constexpr char deviceNameRule[] =
    "the name of a device (as are CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9), not of a "
    "file";
// The same rule as docpack's messages say it.
inline constexpr char exportNameRule[] =
    "DOS name (8 letters, digits, - or _ at most, a dot and 3 more)";

// What the region carries; false when it is damaged: a length that runs past it or past its
// limit, a farewell without its NUL, an entry of no known kind or page.
bool readPictureRegion(const uint8_t* region, CarriedPictures& out);
// What a region carries, as docpack stamps it.
struct RegionContent {
    std::vector<uint8_t> menu, closing;   // packed
    std::string farewell;                 // coded
    CodePage codePage = CodePage::cp437;  // of the pictures, the farewell and the document
    bool exportsUtf8 = false;             // ASCII.DOX and the printer get UTF-8
    std::vector<std::string> words;       // one a place, in the page; none: the English ones
    std::string exportName = usualExportName;
};
// The region's content, without the marker.
std::vector<uint8_t> pictureRegionContent(const RegionContent& content);

// The name of the machine the viewer in the region was built for; empty when it names none.
std::string regionTarget(const uint8_t* region);

// The whole region for content that the build made: the content, zeros, the target's name,
// the marker last.
template <size_t N, size_t T>
constexpr std::array<uint8_t, pictureRegionSize> pictureRegionHolding(const uint8_t (&content)[N],
                                                                      const char (&target)[T]) {
    static_assert(N <= pictureRegionRoom && T < targetNameSize);
    std::array<uint8_t, pictureRegionSize> region{};
    for (size_t i = 0; i < N; ++i) region[i] = content[i];
    for (size_t i = 0; i + 1 < T; ++i)
        region[targetNameOffset + i] = static_cast<uint8_t>(target[i]);
    const char marker[] = PICTURE_REGION_MARKER;
    for (size_t i = 0; i < pictureRegionMarkerSize; ++i)
        region[pictureRegionSize - pictureRegionMarkerSize + i] = static_cast<uint8_t>(marker[i]);
    return region;
}

extern const std::array<uint8_t, pictureRegionSize> pictureRegion;
