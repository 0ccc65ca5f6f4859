/*
 * Carries pictures, farewell and words between the bytes of a viewer's image and the forms the
 * tools work on. The region is found by its marker, read into vectors and strings or overwritten
 * as a whole, and a packed picture can be decoded back into cells.
 */
#include "tools/docpack/pictures.h"

#include <algorithm>
#include <array>

#include "data/pictureregion.h"
#include "screenimage/screenimage.h"

RegionSearch findPictureRegion(const std::vector<uint8_t>& image) {
    return findRegion(image, std::string_view(PICTURE_REGION_MARKER, pictureRegionMarkerSize),
                      pictureRegionSize, "picture region");
}

std::optional<ViewerPictures> readPictures(const uint8_t* region) {
    CarriedPictures carried;
    if (!readPictureRegion(region, carried)) return std::nullopt;
    const auto bytesOf = [](const PackedPicture& picture) {
        return std::vector<uint8_t>(picture.bytes, picture.bytes + picture.length);
    };
    std::vector<std::string> words;
    // The words lie end to end, each closed by a zero byte, so a word of 4 letters moves text on
    // by 5. The count ends the loop, not an empty word, which keeps its place in the list.
    for (const char* text = carried.words; text != nullptr && words.size() < wordCount;
         text += words.back().size() + 1)
        words.emplace_back(text);
    return ViewerPictures{bytesOf(carried.menu), bytesOf(carried.closing), carried.farewell,
                          carried.codePage,      carried.exportsUtf8,      words,
                          carried.exportName};
}

bool stampPictures(std::vector<uint8_t>& image, size_t regionOffset,
                   const ViewerPictures& pictures) {
    const std::vector<uint8_t> content = pictureRegionContent(pictures);
    // Tested before the first write, so a refusal leaves the image as it was.
    if (content.size() > pictureRegionRoom) return false;
    const auto region = image.begin() + static_cast<ptrdiff_t>(regionOffset);
    // Clears the whole room first, or the tail of longer earlier content would remain behind the
    // new.
    std::fill(region, region + static_cast<ptrdiff_t>(pictureRegionRoom), uint8_t{0});
    std::copy(content.begin(), content.end(), region);
    return true;
}

// Decoded over two pages that differ in every byte: a cell the picture writes comes out the
// same on both, one it leaves alone does not. A cell written as the clear before the picture
// leaves it looks left alone, and is given back so.
Picture unpackPicture(const std::vector<uint8_t>& packed, int& blinking) {
    std::array<uint8_t, 4000> zeros{}, ones{};
    ones.fill(0xFF);
    const auto length = static_cast<uint16_t>(std::min<size_t>(packed.size(), 0xFFFF));
    decodeScreenImage(packed.data(), zeros.data(), length);
    decodeScreenImage(packed.data(), ones.data(), length);
    Picture picture;
    blinking = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        // A cell left alone reads 00 on one page and FF on the other; a written A reads 41 on
        // both.
        if (zeros[2 * i] != ones[2 * i] || zeros[2 * i + 1] != ones[2 * i + 1]) continue;
        if (zeros[2 * i] == ' ' && zeros[2 * i + 1] == clearedAttribute) continue;
        picture[i].ch = zeros[2 * i];
        picture[i].attribute = zeros[2 * i + 1];
        // Bit 7 is the blink bit: attribute 9F adds one, 1F adds nothing.
        blinking += (zeros[2 * i + 1] & 0x80) != 0;
    }
    return picture;
}
