#pragma once
// Lines into a DocumentBlob, a blob back into lines, and a blob into the document region of a
// built viewer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The 16-bit offsets of the line table reach this far: the whole blob lies within it.
inline constexpr size_t maxBlobSize = 65536;

size_t blobSize(const std::vector<std::string>& lines);
// The blob: header, texts with their NULs, then the line table.
std::vector<uint8_t> buildBlob(const std::vector<std::string>& lines);

// The lines of the blob at the start of a document region, read with the viewer's rules
// but with every offset checked, since the file may be anything.
struct ReadDocument {
    std::optional<std::vector<std::string>> lines;
    std::string problem;
};
ReadDocument readBlob(const uint8_t* region, size_t size);

// Offset of the document region in a viewer's image, or an explanation why it has none.
struct RegionSearch {
    std::optional<size_t> offset;
    std::string problem;
};
RegionSearch findDocumentRegion(const std::vector<uint8_t>& image);
// The region of regionSize bytes whose unread tail ends with marker; what names it in a
// problem ("document region").
RegionSearch findRegion(const std::vector<uint8_t>& image, std::string_view marker,
                        size_t regionSize, const std::string& what);
// Replaces the region's document with the blob; everything outside the region stays.
void stampDocument(std::vector<uint8_t>& image, size_t regionOffset,
                   const std::vector<uint8_t>& blob);
