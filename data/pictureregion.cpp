/*
 * Writes and reads the variable part of the picture region: two pictures, a farewell line, then
 * optional tagged entries. The writer turns a RegionContent into bytes and the reader walks the
 * same layout from the front, checking each length before it follows it. The reader copies none of
 * the data: the pointers it hands out lead into the region, which must outlive them. The name
 * rules at the end also decide which export name the reader accepts.
 */
#include "data/pictureregion.h"

namespace {

constexpr uint8_t entryEnd = 0, codePageEntry = 1, utf8ExportEntry = 2, wordsEntry = 3,
                  exportNameEntry = 4;

// Whether size bytes hold exactly a text and its NUL for each place, none of them empty.
bool holdsWords(const uint8_t* bytes, size_t size) {
    size_t texts = 0;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) continue;
        if (i == 0 || bytes[i - 1] == 0) return false;
        ++texts;
    }
    return texts == wordCount && size > 0 && bytes[size - 1] == 0;
}

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Little-endian: bytes 0x62 0x03 give 0x0362, or 866. Both bytes must already be known to lie
// inside the region.
size_t lengthAt(const uint8_t* at) {
    return static_cast<size_t>(at[0] | at[1] << 8);
}

// Keeps the low 16 bits only, so length must not exceed 65535.
void putLength(std::vector<uint8_t>& out, size_t length) {
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
}

}  // namespace

// On false, out may already hold the parts read before the damage. Fields without an entry keep
// the values the caller passed in.
bool readPictureRegion(const uint8_t* region, CarriedPictures& out) {
    const size_t room = pictureRegionRoom;
    size_t at = 0;
    for (PackedPicture* picture : {&out.menu, &out.closing}) {
        const size_t length = lengthAt(region + at);
        // The last 2 reserves the length field that follows the picture, so the next lengthAt
        // stays within the room.
        if (length > largestPicture || at + 2 + length + 2 > room) return false;
        *picture = {region + at + 2, static_cast<uint16_t>(length)};
        at += 2 + length;
    }
    const size_t length = lengthAt(region + at);
    if (length > largestFarewell || at + 2 + length + 1 > room || region[at + 2 + length] != 0)
        return false;
    // A NUL inside the text would end it early for whoever reads it as a C string.
    for (size_t i = 0; i < length; ++i)
        if (region[at + 2 + i] == 0) return false;
    out.farewell = reinterpret_cast<const char*>(region + at + 2);
    at += 2 + length + 1;
    // Content that fills the room exactly needs no end entry.
    while (at < room && region[at] != entryEnd) {
        if (at + 3 > room) return false;
        const uint8_t kind = region[at];
        const size_t size = lengthAt(region + at + 1);
        const uint8_t* bytes = region + at + 3;
        // Must come before the branches below, which read bytes up to size.
        if (at + 3 + size > room) return false;
        if (kind == codePageEntry && size == 2) {
            const std::optional<CodePage> page =
                codePageNumbered(static_cast<long>(lengthAt(bytes)));
            if (!page) return false;
            out.codePage = *page;
        } else if (kind == utf8ExportEntry && size == 0) {
            out.exportsUtf8 = true;
        } else if (kind == wordsEntry && holdsWords(bytes, size)) {
            out.words = reinterpret_cast<const char*>(bytes);
        } else if (kind == exportNameEntry && size > 0 && bytes[size - 1] == 0 &&
                   isExportName({reinterpret_cast<const char*>(bytes), size - 1})) {
            out.exportName = reinterpret_cast<const char*>(bytes);
        } else {
            // A known kind with a wrong size or content lands here too, not just an unknown kind.
            return false;
        }
        at += 3 + size;
    }
    return true;
}

std::vector<uint8_t> pictureRegionContent(const RegionContent& content) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>* picture : {&content.menu, &content.closing}) {
        putLength(out, picture->size());
        out.insert(out.end(), picture->begin(), picture->end());
    }
    putLength(out, content.farewell.size());
    out.insert(out.end(), content.farewell.begin(), content.farewell.end());
    out.push_back(0);
    // Defaults get no entry; the initial values in CarriedPictures supply them on reading.
    if (content.codePage != CodePage::cp437) {
        out.push_back(codePageEntry);
        putLength(out, 2);
        putLength(out, static_cast<size_t>(content.codePage));
    }
    if (content.exportsUtf8) {
        out.push_back(utf8ExportEntry);
        putLength(out, 0);
    }
    if (!content.words.empty()) {
        size_t size = 0;
        // The length precedes the texts, so it is summed first, one NUL each: "Yes" and "No" take
        // 4 + 3 = 7.
        for (const std::string& text : content.words) size += text.size() + 1;
        out.push_back(wordsEntry);
        putLength(out, size);
        for (const std::string& text : content.words) {
            out.insert(out.end(), text.begin(), text.end());
            out.push_back(0);
        }
    }
    if (content.exportName != usualExportName) {
        out.push_back(exportNameEntry);
        putLength(out, content.exportName.size() + 1);
        out.insert(out.end(), content.exportName.begin(), content.exportName.end());
        out.push_back(0);
    }
    // No end entry is written: the zeros that fill the rest of the region read as kind 0.
    return out;
}

bool namesDevice(std::string_view name) {
    // Only the part before the first dot counts, so "nul.txt" is compared as "NUL".
    std::string upper(name.substr(0, name.find('.')));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The size test keeps "COM10" an ordinary name.
    const bool numbered = upper.size() == 4 && upper[3] >= '0' && upper[3] <= '9' &&
                          (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0);
    return numbered || upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL";
}

bool isExportName(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view stem = name.substr(0, dot);
    const std::string_view suffix =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    const auto allNameCharacters = [](std::string_view part) {
        for (const char c : part)
            if (!isNameCharacter(c)) return false;
        return true;
    };
    // A second dot falls into the suffix and fails there, as in "A.B.C"; a trailing dot fails for
    // its empty suffix.
    return !stem.empty() && stem.size() <= 8 && allNameCharacters(stem) && !namesDevice(stem) &&
           (dot == std::string_view::npos || (!suffix.empty() && suffix.size() <= 3)) &&
           allNameCharacters(suffix);
}

// The field needs its NUL, so a name has at most 15 characters; a byte outside printable ASCII
// makes the result empty.
std::string regionTarget(const uint8_t* region) {
    std::string name;
    for (size_t i = 0; i < targetNameSize; ++i) {
        const uint8_t byte = region[targetNameOffset + i];
        if (byte == 0) return name;
        if (byte < 0x20 || byte > 0x7E) return "";
        name += static_cast<char>(byte);
    }
    return "";  // not NUL-terminated
}
