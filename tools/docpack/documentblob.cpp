/*
 * Lays lines out as a blob, reads them back, and finds and fills the place in a viewer's image
 * where the blob goes. blobSize fixes the layout that buildBlob fills and readBlob follows back
 * through the line table. A region is known by the marker at its end, so stamping leaves the
 * marker in place and the region can be found again.
 */
#include "tools/docpack/documentblob.h"

#include <algorithm>

#include "data/blobcheck.h"
#include "data/documentregion.h"

namespace {

void putLittleEndian(std::vector<uint8_t>& blob, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        blob[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

size_t blobSize(const std::vector<std::string>& lines) {
    // Six bytes of header, then each line's text, its NUL and a table entry: "ab" and an empty
    // line make 6 + 7 + 5 = 18.
    size_t size = 6;
    for (const std::string& line : lines) size += line.size() + 1 + 4;
    return size;
}

std::vector<uint8_t> buildBlob(const std::vector<std::string>& lines) {
    // The blob starts as zeros, so the NULs after the texts are there already.
    std::vector<uint8_t> blob(blobSize(lines));
    const size_t tableOffset = blob.size() - 4 * lines.size();
    putLittleEndian(blob, 0, static_cast<uint32_t>(tableOffset), 4);
    // Two bytes hold the count of any blob within maxBlobSize, as a line takes at least five.
    putLittleEndian(blob, 4, static_cast<uint32_t>(lines.size()), 2);
    size_t at = 6;
    for (size_t i = 0; i < lines.size(); ++i) {
        putLittleEndian(blob, tableOffset + 4 * i, static_cast<uint32_t>(at), 4);
        std::copy(lines[i].begin(), lines[i].end(), blob.begin() + static_cast<ptrdiff_t>(at));
        at += lines[i].size() + 1;
    }
    return blob;
}

ReadDocument readBlob(const uint8_t* region, size_t size) {
    // This has to come first: the reads below follow the offsets without checking them.
    if (const std::string fault = blobFault(region, size); !fault.empty())
        return {std::nullopt, "damaged document: " + fault};
    const size_t table = (region[0] | region[1] << 8);
    const size_t count = region[4] | region[5] << 8;
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = region + table + 4 * i;
        lines.emplace_back(reinterpret_cast<const char*>(region + (entry[0] | entry[1] << 8)));
    }
    return {lines, ""};
}

RegionSearch findRegion(const std::vector<uint8_t>& image, std::string_view marker,
                        size_t regionSize, const std::string& what) {
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    const size_t found = bytes.find(marker);
    if (found == std::string_view::npos) return {std::nullopt, "not a viewer: no " + what};
    // The search resumes one byte on, so even an overlapping second marker is found.
    if (bytes.find(marker, found + 1) != std::string_view::npos)
        return {std::nullopt, "not a viewer: more than one " + what + " marker"};
    const size_t markerEnd = found + marker.size();
    // Without this the unsigned subtraction below would wrap round.
    if (markerEnd < regionSize)
        return {std::nullopt, "not a viewer: " + what + " marker too close to the start"};
    return {markerEnd - regionSize, ""};
}

RegionSearch findDocumentRegion(const std::vector<uint8_t>& image) {
    return findRegion(image, std::string_view(DOCUMENT_REGION_MARKER, documentRegionMarkerSize),
                      documentRegionSize, "document region");
}

void stampDocument(std::vector<uint8_t>& image, size_t regionOffset,
                   const std::vector<uint8_t>& blob) {
    const auto region = image.begin() + static_cast<ptrdiff_t>(regionOffset);
    // Clears what a longer earlier document would leave behind a shorter blob. The blob must be no
    // longer than this cleared part, or the copy would run into the marker.
    std::fill(region,
              region + static_cast<ptrdiff_t>(documentRegionSize - documentRegionMarkerSize),
              uint8_t{0});
    std::copy(blob.begin(), blob.end(), region);
}
