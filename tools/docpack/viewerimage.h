#pragma once
// A built viewer as docpack stamps it, whatever its file format: an ELF program (Linux), a PE
// program (Windows) or a web page. Opening one checks it whole (its format's own structure,
// both regions found once, where a program keeps its constant data, and readable, a page's font
// that of its code page, and its program as it was built: the seal the build wrote into its
// picture region matches), so that
// docpack never writes a viewer that cannot run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/docpack/targets.h"
#include "tools/docpack/webpage.h"

struct ViewerImage {
    const Target* target = nullptr;  // as its picture region names it
    // The bytes the regions are in: the file itself, or a page's program's memory.
    std::vector<uint8_t> bytes;
    std::optional<WebViewer> page;                 // for a web page: the page around its program
    size_t documentRegion = 0, pictureRegion = 0;  // offsets into bytes
    // A page's screen font, the glyphs of its code page: where a base has code page 437's,
    // a viewer of another page has its own, and the seal covers the base's.
    std::optional<size_t> font;
    // A Windows program's version information: where the values of its title (FileDescription,
    // ProductName) and author (CompanyName) are, and how many characters they hold; docpack
    // writes them, and the seal leaves them out.
    struct VersionText {
        size_t offset, characters;
    };
    std::vector<VersionText> titleTexts, authorTexts;
    // A digest of the program without its two regions: stamping changes nothing of it. The
    // build seals a base with it; a viewer made before viewers were sealed holds 0.
    uint64_t seal = 0;
};

// What kind of program a file is, by its first bytes, if of a kind viewers are; and that kind
// in words ("a Windows program").
std::optional<ImageFormat> formatOf(const std::vector<uint8_t>& file);
std::string_view formatKind(ImageFormat format);

// The viewer in a file's bytes; nothing, with problem saying why, when they are not a whole
// viewer ("not a viewer: ..." when they are no viewer at all).
std::optional<ViewerImage> openViewer(std::vector<uint8_t> file, std::string& problem);
// A Windows viewer's title and author (UTF-8) into its version information, each cut to what
// its place holds; nothing for a viewer without one.
void stampVersionTexts(ViewerImage& viewer, std::string_view title, std::string_view author);
// Whether the viewer is a Windows program that carries an Authenticode signature (a certificate
// table): one over the program as it is, which stamping would break.
bool carriesSignature(const ViewerImage& viewer);
// The file's bytes again, with the regions as stamped; a page gets the words of its own.
std::vector<uint8_t> viewerFile(const ViewerImage& viewer, const PageWords& words);
// Writes the viewer's seal into its picture region, as the build does once a base is linked.
void sealViewer(ViewerImage& viewer);
