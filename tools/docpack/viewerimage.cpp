/*
 * Opens a viewer, checks that it is whole, and writes it out again as a file. openViewer takes the
 * bytes through a chain of checks, each relying on those before it: the format, the headers, the
 * two regions, the seal and the target. The header checks collect the spans that later show where
 * constant data lies and what the seal covers. The resulting ViewerImage holds the bytes and the
 * offsets into them that stampVersionTexts, sealViewer and viewerFile use. The seal leaves out the
 * parts docpack fills in, so it stays the same whatever document, pictures or titles a viewer
 * carries.
 */
#include "tools/docpack/viewerimage.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "data/codepages.h"
#include "data/documentregion.h"
#include "data/pictureregion.h"
#include "platform/pixels/font8x16.h"
#include "platform/pixels/pagefonts.h"
#include "tools/docpack/documentblob.h"
#include "tools/docpack/pictures.h"

namespace {

// Reads width bytes from at, lowest byte first, so 3E 00 gives 62. It checks no bounds: a caller
// has to know already, mostly through within, that the bytes are there.
uint64_t little(const std::vector<uint8_t>& bytes, uint64_t at, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<uint64_t>(i)];
    return value;
}

// Whether count entries of entrySize bytes from at lie within size.
bool within(uint64_t size, uint64_t at, uint64_t count, uint64_t entrySize) {
    // Dividing the room that is left, instead of multiplying count by entrySize, keeps huge
    // numbers from a damaged header from wrapping round to small ones. With size 100, at 64 and
    // one entry of 56 bytes, 36 / 56 is 0, so the entry does not fit. The first test must come
    // first, or size - at could wrap.
    return at <= size && count <= (size - at) / entrySize;
}

// Where a program keeps its data in its file, and whether that is constant data (loaded but
// never written): the regions must lie there.
struct Span {
    uint64_t offset, size;
    bool constant;
};

constexpr char cutShort[] = " (the file is cut short)";

// An ELF program whose every header, loaded segment and section lies within the file.
std::string elfProblem(const std::vector<uint8_t>& file, std::vector<Span>& spans) {
    const uint64_t size = file.size();
    // 64 bytes is the whole header of a 64-bit ELF file; every read at a fixed offset below
    // depends on this check.
    if (size < 64) return std::string("its ELF header is cut short");
    if (file[4] != 2 || file[5] != 1) return "not a viewer: a 32-bit or big-endian program";
    const uint64_t phoff = little(file, 0x20, 8), shoff = little(file, 0x28, 8);
    const uint64_t phentsize = little(file, 0x36, 2), phnum = little(file, 0x38, 2);
    const uint64_t shentsize = little(file, 0x3A, 2), shnum = little(file, 0x3C, 2);
    // The loop below steps by 56 bytes, the size of a 64-bit program header, so a table with any
    // other entry size is refused, not misread.
    if (phentsize != 56 || !within(size, phoff, phnum, 56))
        return std::string("its program headers run past its end") + cutShort;
    for (uint64_t i = 0; i < phnum; ++i) {
        const uint64_t at = phoff + 56 * i;
        if (little(file, at, 4) != 1) continue;  // not loaded
        const uint64_t offset = little(file, at + 8, 8), length = little(file, at + 0x20, 8);
        if (!within(size, offset, length, 1))
            return std::string("its program, as loaded, runs past the end of the file") + cutShort;
        // Bit 2 of the segment's flags means writable; a segment without it counts as constant
        // data.
        spans.push_back({offset, length, (little(file, at + 4, 4) & 2) == 0});
    }
    // A program without section headers passes, as it can run without them; where there are some,
    // they must be the 64-byte kind.
    if (shnum != 0 && (shentsize != 64 || !within(size, shoff, shnum, 64)))
        return std::string("its section headers run past its end") + cutShort;
    for (uint64_t i = 0; i < shnum; ++i) {
        const uint64_t at = shoff + 64 * i;
        const uint64_t type = little(file, at + 4, 4), offset = little(file, at + 0x18, 8);
        // A section without bits takes up memory but no bytes of the file, so its size may well
        // exceed what the file holds.
        if (type != 8 && !within(size, offset, little(file, at + 0x20, 8), 1))  // 8: no bits
            return std::string("its sections run past its end") + cutShort;
    }
    return "";
}

// A PE program whose headers and every section lie within the file.
std::string peProblem(const std::vector<uint8_t>& file, std::vector<Span>& spans) {
    const uint64_t size = file.size();
    if (size < 64) return std::string("its DOS header is cut short");
    const uint64_t header = little(file, 0x3C, 4);
    // 24 bytes are the 4 of the signature and the 20 of the file header after it; the reads at
    // header + 6 and + 20 rely on them.
    if (!within(size, header, 1, 24))
        return std::string("its PE header lies past its end") + cutShort;
    if (little(file, header, 4) != 0x4550) return "not a viewer: an MZ program without a PE header";
    const uint64_t sections = little(file, header + 6, 2);
    const uint64_t optional = header + 24, optionalSize = little(file, header + 20, 2);
    // An optional header of size 0 is passed on as 1 so that within does not divide by zero; the
    // second test then refuses it, since the magic number read next takes two bytes.
    if (!within(size, optional, 1, optionalSize == 0 ? 1 : optionalSize) || optionalSize < 2)
        return std::string("its optional header runs past its end") + cutShort;
    const uint64_t magic = little(file, optional, 2);
    if (magic != 0x10B && magic != 0x20B) return "its optional header is of no kind docpack knows";
    const uint64_t table = optional + optionalSize;
    if (!within(size, table, sections, 40))
        return std::string("its section table runs past its end") + cutShort;
    constexpr uint64_t readable = 0x40000000, writable = 0x80000000;
    for (uint64_t i = 0; i < sections; ++i) {
        const uint64_t at = table + 40 * i;
        const uint64_t length = little(file, at + 16, 4), offset = little(file, at + 20, 4);
        const uint64_t characteristics = little(file, at + 36, 4);
        // A section with no bytes in the file, as for uninitialised data, may give any offset. Its
        // empty span adds nothing to the seal and is too small to hold a region.
        if (length > 0 && !within(size, offset, length, 1))
            return std::string("its sections run past its end") + cutShort;
        spans.push_back({offset, length,
                         (characteristics & readable) != 0 && (characteristics & writable) == 0});
    }
    return "";
}

// The value of a string of a PE program's version information: a String structure (its length,
// its value's length in characters with the NUL, its type 1 for text) with key, UTF-16, then
// the value from the next 4-byte boundary. Every one whose key is key, in the file.
std::vector<ViewerImage::VersionText> versionTexts(const std::vector<uint8_t>& file,
                                                   std::string_view key) {
    // The key as it stands in the file: each ASCII character followed by a zero byte, then the
    // NUL, which keeps a longer key that merely begins with this one from matching.
    std::vector<uint8_t> pattern;
    for (const char ch : key) pattern.insert(pattern.end(), {static_cast<uint8_t>(ch), 0});
    pattern.insert(pattern.end(), {0, 0});
    std::vector<ViewerImage::VersionText> found;
    for (auto at = file.begin();
         (at = std::search(at, file.end(), pattern.begin(), pattern.end())) != file.end(); ++at) {
        const auto keyAt = static_cast<uint64_t>(at - file.begin());
        // Three 16-bit words come before the key, the last of them the type. This throws out
        // places where the same characters occur as ordinary text.
        if (keyAt < 6 || keyAt % 2 != 0 || little(file, keyAt - 2, 2) != 1) continue;
        const uint64_t start = keyAt - 6, length = little(file, start, 2);
        const uint64_t characters = little(file, start + 2, 2);
        // The end of the key rounded up to a multiple of 4, counted from the start of the file.
        // CompanyName with its NUL takes 24 bytes, so a key at 1006 ends at 1030 and its value
        // starts at 1032.
        const uint64_t value = (keyAt + pattern.size() + 3) / 4 * 4;
        // A value of fewer than two characters has at most its NUL and so no room for text. The
        // others must end within their own structure as well as within the file.
        if (characters < 2 || value + 2 * characters > start + length ||
            !within(file.size(), value, characters, 2))
            continue;
        // The NUL is not counted, so stamping never overwrites the end of the string.
        found.push_back({static_cast<size_t>(value), static_cast<size_t>(characters - 1)});
    }
    return found;
}

// 64-bit FNV-1a: a digest against damage, not against anyone's intent.
struct Digest {
    uint64_t value = 0xCBF29CE484222325;
    void add(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) value = (value ^ bytes[i]) * 0x100000001B3;
    }
    void add(std::string_view text) {
        add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
};

// The bytes from..to of the viewer's image into the digest, its two regions and the values
// of its version information left out.
void addOutsideRegions(Digest& digest, const ViewerImage& viewer, uint64_t from, uint64_t to) {
    // These ranges change when a viewer is filled, so they must not count towards the seal. The
    // version texts have to be collected before this runs; their characters are two bytes each.
    std::vector<std::pair<uint64_t, uint64_t>> regions = {
        {viewer.documentRegion, documentRegionSize}, {viewer.pictureRegion, pictureRegionSize}};
    for (const auto* texts : {&viewer.titleTexts, &viewer.authorTexts})
        for (const ViewerImage::VersionText& text : *texts)
            regions.emplace_back(text.offset, 2 * text.characters);
    // Each step goes to the nearest edge of a region, and that stretch is digested or skipped as a
    // whole. From 100 to 1000 with a region of 200 bytes at 300, it adds 100 to 300, skips to 500
    // and adds the rest. Regions may come in any order.
    for (uint64_t at = from; at < to;) {
        uint64_t end = to;
        bool inside = false;
        for (const auto& [start, size] : regions) {
            if (at >= start && at < start + size) {
                inside = true;
                end = std::min(end, start + size);
            } else if (start > at) {
                end = std::min(end, start);
            }
        }
        if (!inside) digest.add(viewer.bytes.data() + at, end - at);
        at = end;
    }
}

// What the seal covers: the program as it is loaded, for ELF and PE; for a page its text
// (but the title docpack writes), its module's sections but the data, and the memory the
// data makes. The ELF header is left out: strip rewrites where the sections are listed.
uint64_t sealOf(const ViewerImage& viewer, const std::vector<Span>& spans) {
    Digest digest;
    if (!viewer.page) {
        // Spans are taken in the order of the headers, and bytes outside all of them do not count.
        // A span of 5000 bytes from offset 0 is digested from 64 to 5000.
        for (const Span& span : spans)
            addOutsideRegions(digest, viewer, std::max<uint64_t>(span.offset, 64),
                              span.offset + span.size);
        return digest.value;
    }
    const WebViewer& page = *viewer.page;
    digest.add(unstampedPage(page.pageBefore));
    digest.add(page.pageAfter);
    // The data section as stored holds the regions too, so it would differ with each document; its
    // content counts through the memory below, where the regions can be left out.
    for (size_t i = 0; i < page.sections.size(); ++i)
        if (i != page.dataSection) digest.add(page.sections[i].data(), page.sections[i].size());
    // A page's memory holds the font of its code page, which differs from viewer to viewer. The
    // seal is therefore taken as if the PC font were there, so that one seal holds for every code
    // page.
    const uint8_t* const pcFont = &font8x16[0][0];
    if (!viewer.font || std::equal(pcFont, pcFont + sizeof font8x16,
                                   viewer.bytes.begin() + static_cast<ptrdiff_t>(*viewer.font))) {
        addOutsideRegions(digest, viewer, 0, viewer.bytes.size());
        return digest.value;
    }
    // Only a viewer with another font needs this copy of the whole image; the one passed in keeps
    // its own font.
    ViewerImage asBuilt = viewer;
    std::copy(pcFont, pcFont + sizeof font8x16,
              asBuilt.bytes.begin() + static_cast<ptrdiff_t>(*viewer.font));
    addOutsideRegions(digest, asBuilt, 0, asBuilt.bytes.size());
    return digest.value;
}

// Looks only at the first 64 bytes, in lower case, so a page whose opening tag comes later is not
// recognised.
bool isPage(const std::vector<uint8_t>& file) {
    std::string start(file.begin(),
                      file.begin() + static_cast<ptrdiff_t>(std::min<size_t>(file.size(), 64)));
    for (char& ch : start) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return start.find("<!doctype html") != std::string::npos ||
           start.find("<html") != std::string::npos;
}

// The region must lie whole within one constant span; two adjoining ones do not add up. In a span
// of 1000 bytes at 4096, a region at 4896 may take 200 bytes but not 201. The tests run in this
// order so that no subtraction wraps.
bool inConstants(const std::vector<Span>& spans, uint64_t offset, uint64_t size) {
    return std::any_of(spans.begin(), spans.end(), [&](const Span& span) {
        return span.constant && offset >= span.offset && offset - span.offset <= span.size &&
               size <= span.size - (offset - span.offset);
    });
}

// The target of a viewer made before viewers named theirs: what its file format says.
const Target* targetByFormat(ImageFormat format, const std::vector<uint8_t>& file) {
    if (format == ImageFormat::pe) return targetNamed("windows");
    if (format == ImageFormat::webPage) return targetNamed("web");
    // The machine field of the ELF header, where 62 is x86-64 and 183 is 64-bit ARM. Any other
    // gives a null pointer, which openViewer turns into a refusal.
    const uint64_t machine = little(file, 18, 2);
    return machine == 62    ? targetNamed("linux-x86_64")
           : machine == 183 ? targetNamed("linux-arm64")
                            : nullptr;
}

}  // namespace

std::optional<ImageFormat> formatOf(const std::vector<uint8_t>& file) {
    const std::string_view start(reinterpret_cast<const char*>(file.data()),
                                 std::min<size_t>(file.size(), 4));
    // The literal is in two parts because a hex escape takes in every hex digit after it, and the
    // E would become part of the number.
    if (start ==
        "\x7F"
        "ELF")
        return ImageFormat::elf;
    if (start.substr(0, 2) == "MZ") return ImageFormat::pe;
    if (isPage(file)) return ImageFormat::webPage;
    return std::nullopt;
}

std::string_view formatKind(ImageFormat format) {
    return format == ImageFormat::elf  ? "an ELF program"
           : format == ImageFormat::pe ? "a Windows program"
                                       : "a web page";
}

// Gives the viewer, or nothing and the reason in problem, which is left as it was on success.
std::optional<ViewerImage> openViewer(std::vector<uint8_t> file, std::string& problem) {
    // Notes the reason and gives the empty result in one go. A reason that already says "not a
    // viewer" stands as it is; others, such as "its DOS header is cut short", get "not a whole
    // viewer: " in front.
    const auto notWhole = [&problem](const std::string& why) {
        problem = why.rfind("not a viewer", 0) == 0 ? why : "not a whole viewer: " + why;
        return std::nullopt;
    };
    ViewerImage viewer;
    std::vector<Span> spans;
    const std::optional<ImageFormat> found = formatOf(file);
    if (!found) return notWhole("not a viewer: no program docpack knows");
    const ImageFormat format = *found;
    std::string structure;
    if (format == ImageFormat::elf)
        structure = elfProblem(file, spans);
    else if (format == ImageFormat::pe)
        structure = peProblem(file, spans);
    else
        viewer.page = readWebViewer(
            std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), structure);
    if (!structure.empty()) return notWhole(structure);
    // This and the message below read file, so they must come before its bytes are moved away.
    const Target* byFormat = targetByFormat(format, file);
    if (format == ImageFormat::elf && byFormat == nullptr)
        return notWhole("not a viewer: a program for another machine (ELF machine " +
                        std::to_string(little(file, 18, 2)) + ")");
    // From here on every offset counts in viewer.bytes: the file itself for a program, but for a
    // page the memory its module starts with, not the text of the page.
    viewer.bytes = viewer.page ? std::move(viewer.page->memory) : std::move(file);
    const RegionSearch document = findDocumentRegion(viewer.bytes);
    if (!document.offset) return notWhole(document.problem);
    const RegionSearch pictures = findPictureRegion(viewer.bytes);
    if (!pictures.offset) return notWhole(pictures.problem);
    viewer.documentRegion = *document.offset;
    viewer.pictureRegion = *pictures.offset;
    // A page has no spans, so this applies to programs only. As the spans were checked against the
    // file, it also shows that both regions lie wholly within it.
    if (!viewer.page && (!inConstants(spans, viewer.documentRegion, documentRegionSize) ||
                         !inConstants(spans, viewer.pictureRegion, pictureRegionSize)))
        return notWhole("its regions lie outside the program's constant data");
    const std::optional<ViewerPictures> carried =
        readPictures(viewer.bytes.data() + viewer.pictureRegion);
    if (!carried) return notWhole("its picture region is damaged");
    if (viewer.page) {
        // The font's place is found by its content, so the code page must be read from the
        // pictures first. sealOf needs the place, which is why this comes before the seal.
        const std::array<uint8_t, 4096> font = fontOfPage(carried->codePage);
        const auto at =
            std::search(viewer.bytes.begin(), viewer.bytes.end(), font.begin(), font.end());
        if (at == viewer.bytes.end()) return notWhole("its screen font is not its code page's");
        viewer.font = static_cast<size_t>(at - viewer.bytes.begin());
    }
    if (format == ImageFormat::pe) {
        // Both strings take the title, so their places go into one list.
        for (const std::string_view key : {"FileDescription", "ProductName"}) {
            const auto texts = versionTexts(viewer.bytes, key);
            viewer.titleTexts.insert(viewer.titleTexts.end(), texts.begin(), texts.end());
        }
        viewer.authorTexts = versionTexts(viewer.bytes, "CompanyName");
    }
    viewer.seal = sealOf(viewer, spans);
    // A stored seal of zero means that none was written yet, and the viewer is accepted; the value
    // just computed stays in viewer.seal for sealViewer.
    const uint64_t sealed = little(viewer.bytes, viewer.pictureRegion + sealOffset, 8);
    if (sealed != 0 && sealed != viewer.seal)
        return notWhole("its program is not as it was built: something in it has changed since");
    const std::string named = regionTarget(viewer.bytes.data() + viewer.pictureRegion);
    viewer.target = named.empty() ? byFormat : targetNamed(named);
    if (viewer.target == nullptr)
        return notWhole("not a viewer docpack knows: it is made for " + named);
    // The format alone does not tell two ELF machines apart, so there the target must also be the
    // one the header names: regions for linux-arm64 in an x86-64 program are refused.
    if (viewer.target->format != format ||
        (format == ImageFormat::elf && viewer.target != byFormat))
        return notWhole("its regions say it is for " + std::string(viewer.target->name) +
                        ", but it is " + std::string(byFormat ? byFormat->kind : "not") +
                        (byFormat ? " for " + std::string(byFormat->name) : " such a program"));
    return viewer;
}

void stampVersionTexts(ViewerImage& viewer, std::string_view title, std::string_view author) {
    const auto stamp = [&](const std::vector<ViewerImage::VersionText>& texts,
                           std::string_view text) {
        // A title or author has only characters that a code page carries or stands in for, all
        // of them in UTF-16's first plane.
        std::u16string wide;
        for (size_t at = 0; at < text.size();) {
            char32_t ch = 0;
            // Whatever would not fit one UTF-16 unit becomes the replacement character, so units
            // and characters count alike and a cut cannot split a surrogate pair.
            if (decodeUtf8(text, at, ch) != Utf8Result::ok || ch >= 0x10000) ch = 0xFFFD;
            wide += static_cast<char16_t>(ch);
        }
        for (const ViewerImage::VersionText& place : texts) {
            // What does not fit is cut; the rest of the place is NUL.
            const size_t shown = std::min(wide.size(), place.characters);
            // Writes the place to its end, so nothing of a longer earlier text remains: "Tea" in a
            // place of 5 becomes T, e, a and two NULs.
            for (size_t i = 0; i < place.characters; ++i) {
                const char16_t unit = i < shown ? wide[i] : u'\0';
                viewer.bytes[place.offset + 2 * i] = static_cast<uint8_t>(unit);
                viewer.bytes[place.offset + 2 * i + 1] = static_cast<uint8_t>(unit >> 8);
            }
        }
    };
    stamp(viewer.titleTexts, title);
    stamp(viewer.authorTexts, author);
}

bool carriesSignature(const ViewerImage& viewer) {
    const std::vector<uint8_t>& file = viewer.bytes;
    if (viewer.page || formatOf(file) != ImageFormat::pe) return false;
    // The certificate table is the fifth data directory, after 96 bytes of a PE32 optional
    // header and 112 of a PE32+ one; the headers were checked when the viewer was opened.
    const uint64_t optional = little(file, 0x3C, 4) + 24;
    const bool plus = little(file, optional, 2) == 0x20B;
    const uint64_t directories = optional + (plus ? 112 : 96);
    // An optional header too short for the table has none.
    if (!within(file.size(), directories, 5, 8)) return false;
    // The number of directories stands in the 4 bytes just before the first. Each has 8 bytes, an
    // address and then a size, so the fifth's size is at 4 * 8 + 4; a size other than zero means
    // there is a signature.
    const uint64_t count = little(file, directories - 4, 4);
    return count > 4 && little(file, directories + 4 * 8 + 4, 4) != 0;
}

// Writes the seal computed at opening, lowest byte first, as openViewer reads it back. It is not
// computed anew, so a change to bytes that it covers makes the next opening fail.
void sealViewer(ViewerImage& viewer) {
    for (size_t i = 0; i < sealSize; ++i)
        viewer.bytes[viewer.pictureRegion + sealOffset + i] =
            static_cast<uint8_t>(viewer.seal >> (8 * i));
}

// A program's bytes are its file already. For a page, openViewer moved the memory out, so it is
// put back into a copy, with all that was changed in it, before the page is built again.
std::vector<uint8_t> viewerFile(const ViewerImage& viewer, const PageWords& words) {
    if (!viewer.page) return viewer.bytes;
    WebViewer page = *viewer.page;
    page.memory = viewer.bytes;
    const std::string file = webViewerPage(page, words);
    return std::vector<uint8_t>(file.begin(), file.end());
}
