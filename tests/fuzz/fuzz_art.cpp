// Fuzz target: any bytes as an art file. Whatever is read and taken as a picture must come back
// the same picture through both forms docpack gives pictures back in.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/docpack/artfiles.h"

namespace {

// The same on the screen: a cell left alone shows as the clear left it, and a blank glyph
// (0, a space, 255) only its background.
bool sameShown(const Picture& a, const Picture& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        const auto shown = [](const PictureCell& cell) {
            if (cell.attribute < 0) return PictureCell{' ', clearedAttribute};
            const bool blank = cell.ch == 0 || cell.ch == ' ' || cell.ch == 0xFF;
            return blank ? PictureCell{' ', (cell.attribute & 0x70) | 0x07} : cell;
        };
        if (shown(a[i]).ch != shown(b[i]).ch || shown(a[i]).attribute != shown(b[i]).attribute)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const ArtFormat format = static_cast<ArtFormat>(1 + data[0] % 3);
    const ArtImage art = readArt(bytes, format);
    if (!art.problem.empty()) return 0;
    if (art.width <= 0 || art.cells.size() % static_cast<size_t>(art.width) != 0) std::abort();
    const TakenArt taken = pictureOfArt(art, data[0] / 3 % 8, false, CodePage::cp437);
    if (!taken.picture) return 0;
    for (const PictureCell& cell : *taken.picture)
        if (cell.attribute > 0xFF) std::abort();
    const std::string bin = binaryTextOf(*taken.picture, "t", "a", CodePage::cp437);
    const TakenArt fromBin =
        pictureOfArt(readArt(bin, ArtFormat::binary), 0, false, CodePage::cp437);
    if (!fromBin.picture || !sameShown(*fromBin.picture, *taken.picture)) std::abort();
    int lost = 0;
    const std::string ans = ansiOf(*taken.picture, "t", "a", CodePage::cp437, lost);
    const TakenArt fromAnsi =
        pictureOfArt(readArt(ans, ArtFormat::ansi), 0, false, CodePage::cp437);
    if (!fromAnsi.picture || (lost == 0 && !sameShown(*fromAnsi.picture, *taken.picture)))
        std::abort();
    return 0;
}
