/*
 * Takes a web page apart around the WebAssembly module embedded in it as base64, and puts it
 * together again after its memory and words have changed. Reading decodes the base64, walks the
 * module's sections, checks their order and counts, and lays the data segments out in one flat
 * memory image. Writing goes the other way: it cuts the image into segments, rebuilds the data and
 * data count sections, copies the other sections byte for byte and encodes the result. A second
 * part finds the title, language and document text by their tags, both to fill them in and to
 * reduce a page to the form it has unstamped.
 */
#include "tools/docpack/webpage.h"

#include <algorithm>
#include <array>

namespace {

// Emscripten's single-file page carries its module as a data URL.
constexpr std::string_view moduleUrl = "data:application/octet-stream;base64,";
// Six digits carry 36 bits: the four bytes and the top half of the fifth, the version's low byte.
// That half is zero for version 1, which makes the last digit Q.
constexpr std::string_view moduleStart = "AGFzbQ";  // "\0asm" in base64
// A digit's index is its six-bit value, so the one table serves decoding (find) and encoding
// (subscript).
constexpr std::string_view base64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t functionSectionId = 3, codeSectionId = 10, dataSectionId = 11,
                  dataCountSectionId = 12;
constexpr uint8_t i32Const = 0x41, endOfExpression = 0x0B;
constexpr uint32_t wasmPage = 65536;
// A segment costs up to a dozen bytes of header: shorter runs of zeros stay inside one.
constexpr size_t shortestGap = 16;

// Collects six bits per digit and emits three bytes for every four digits. Decoding stops at the
// first '=', and a character outside the table, a line break included, gives nullopt.
std::optional<std::vector<uint8_t>> fromBase64(std::string_view text) {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (const char ch : text) {
        if (ch == '=') break;
        const size_t digit = base64Digits.find(ch);
        if (digit == std::string_view::npos) return std::nullopt;
        bits = bits << 6 | static_cast<uint32_t>(digit);
        if (++count == 4) {
            bytes.insert(bytes.end(),
                         {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                          static_cast<uint8_t>(bits)});
            bits = 0;
            count = 0;
        }
    }
    // One digit left over holds six bits, too few for a byte. Two hold 12 bits, so the byte is
    // bits >> 4; three hold 18, so the bytes are bits >> 10 and bits >> 2. The spare low bits are
    // dropped unchecked.
    if (count == 1) return std::nullopt;
    if (count >= 2) bytes.push_back(static_cast<uint8_t>(bits >> (6 * count - 8)));
    if (count == 3) bytes.push_back(static_cast<uint8_t>(bits >> 2));
    return bytes;
}

// The inverse of fromBase64. A group of n bytes gives n + 1 digits and is filled up to four with
// '=': the single byte 0 becomes "AA==".
std::string toBase64(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t bits = static_cast<uint32_t>(bytes[i]) << 16;
        if (n > 1) bits |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) bits |= bytes[i + 2];
        for (size_t k = 0; k < 4; ++k)
            text += k <= n ? base64Digits[bits >> (18 - 6 * k) & 0x3F] : '=';
    }
    return text;
}

// Reads the module's numbers; a read past the end or an overlong number fails the reader.
struct Reader {
    // A reference, not a copy: the vector has to outlive the reader and keep its size. pos never
    // passes the end, so bytes.size() - pos cannot wrap around.
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
    // Once set it stays set, so callers may read several numbers and check once, before they use a
    // value as a length or count.
    bool failed = false;

    uint8_t byte() {
        // The 0 returned here has no continuation bit, so the number loops end at once when the
        // bytes run out.
        if (pos >= bytes.size()) {
            failed = true;
            return 0;
        }
        return bytes[pos++];
    }
    // LEB128: seven bits a byte, lowest first, with the top bit set on every byte but the last. E5
    // 8E 26 gives 101 + (14 << 7) + (38 << 14) = 624485. Five bytes can carry 35 bits, hence the
    // check against UINT32_MAX.
    uint32_t unsignedNumber() {
        uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = byte();
            value |= static_cast<uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return value <= UINT32_MAX ? static_cast<uint32_t>(value) : fail();
        }
        return fail();
    }
    int32_t signedNumber() {
        int64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = byte();
            value |= static_cast<int64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                // Bit 6 of the last byte is the sign: the single byte 7F reads as 127, and taking
                // off 1 << 7 makes it -1.
                if (shift + 7 < 64 && (b & 0x40) != 0) value -= int64_t{1} << (shift + 7);
                return static_cast<int32_t>(value);
            }
        }
        return static_cast<int32_t>(fail());
    }
    uint32_t fail() {
        failed = true;
        return 0;
    }
};

// 300 is written as AC 02. The loop runs at least once, so that 0 still takes one byte.
void appendUnsigned(std::vector<uint8_t>& out, uint32_t value) {
    do {
        const auto low = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
        out.push_back(value != 0 ? (low | 0x80) : low);
    } while (value != 0);
}

void appendSigned(std::vector<uint8_t>& out, int32_t value) {
    for (;;) {
        const auto low = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
        // The number may end only where bit 6 of the last byte agrees with the sign, since
        // signedNumber extends from that bit. 64 therefore takes two bytes, C0 00; a lone 40 would
        // read back as -64. The shift keeps the sign, so a negative value ends at -1.
        if ((value == 0 && (low & 0x40) == 0) || (value == -1 && (low & 0x40) != 0)) {
            out.push_back(low);
            return;
        }
        out.push_back(low | 0x80);
    }
}

std::vector<uint8_t> section(uint8_t id, const std::vector<uint8_t>& content) {
    std::vector<uint8_t> out{id};
    appendUnsigned(out, static_cast<uint32_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

struct Segment {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// The active segments of a data section's content; passive ones (threads' memory) and
// addresses other than constants are not a viewer docpack knows.
std::optional<std::vector<Segment>> segmentsOf(const std::vector<uint8_t>& content) {
    Reader reader{content};
    // A segment takes five bytes at least: a count that claims more is no data section.
    const uint32_t count = reader.unsignedNumber();
    // Checked before the vector is sized, so a damaged count cannot ask for a huge allocation.
    if (reader.failed || count > (content.size() - reader.pos) / 5) return std::nullopt;
    std::vector<Segment> segments(count);
    for (Segment& segment : segments) {
        // Flag 0 marks an active segment of the first memory, whose address follows as a constant
        // expression: i32.const, the number, end.
        if (reader.unsignedNumber() != 0 || reader.byte() != i32Const) return std::nullopt;
        // The constant is signed in the module, so addresses from 2 GiB up read as negative; the
        // cast turns them back into addresses.
        segment.address = static_cast<uint32_t>(reader.signedNumber());
        if (reader.byte() != endOfExpression) return std::nullopt;
        const uint32_t length = reader.unsignedNumber();
        if (reader.failed || length > content.size() - reader.pos) return std::nullopt;
        const auto first = content.begin() + static_cast<ptrdiff_t>(reader.pos);
        segment.bytes.assign(first, first + length);
        reader.pos += length;
    }
    // Bytes left over after the last segment mean that the count or a length is wrong.
    if (reader.failed || reader.pos != content.size()) return std::nullopt;
    return segments;
}

// The memory's bytes again as segments: the runs of it that are not long runs of zeros.
std::vector<Segment> segmentsFrom(uint32_t base, const std::vector<uint8_t>& memory) {
    std::vector<Segment> segments;
    size_t pos = 0;
    while (pos < memory.size()) {
        while (pos < memory.size() && memory[pos] == 0) ++pos;
        if (pos == memory.size()) break;
        size_t end = pos, zeros = 0;
        // Looks ahead until shortestGap zeros come in a row or memory ends, while end stays just
        // after the last byte that is not zero. With 5, three zeros, 7, twenty zeros and 9, the
        // first segment is the five bytes from 5 to 7 and the second is the 9 at offset 25. Zeros
        // at the end of memory are not written, and memory of zeros alone gives no segments.
        for (size_t i = pos; i < memory.size() && zeros < shortestGap; ++i) {
            zeros = memory[i] == 0 ? zeros + 1 : 0;
            if (zeros == 0) end = i + 1;
        }
        segments.push_back({static_cast<uint32_t>(base + pos),
                            {memory.begin() + static_cast<ptrdiff_t>(pos),
                             memory.begin() + static_cast<ptrdiff_t>(end)}});
        pos = end;
    }
    return segments;
}

// Quotes are escaped too, because the language goes into an attribute. With no raw '<' in what is
// inserted, a stamped title or text cannot contain the closing tag by which stampedParts finds its
// end.
std::string htmlEscaped(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

// The count at the start of a section's content: how many functions the function section
// declares, how many bodies the code section holds (each of them within the section).
std::optional<uint32_t> entriesOf(const std::vector<uint8_t>& content, bool bodies) {
    Reader reader{content};
    const uint32_t count = reader.unsignedNumber();
    // Each entry takes at least one byte, so a larger count cannot be true.
    if (reader.failed || count > content.size() - reader.pos) return std::nullopt;
    for (uint32_t i = 0; bodies && i < count; ++i) {
        const uint32_t length = reader.unsignedNumber();
        if (reader.failed || length > content.size() - reader.pos) return std::nullopt;
        reader.pos += length;
    }
    // The bodies have to fill the section exactly. For the function section only the count is
    // read, and its entries are not walked.
    if (bodies && reader.pos != content.size()) return std::nullopt;
    return count;
}

}  // namespace

std::optional<WebViewer> readWebViewer(std::string_view page, std::string& problem) {
    const size_t url = page.find(std::string(moduleUrl) + std::string(moduleStart));
    if (url == std::string_view::npos ||
        page.find(std::string(moduleUrl) + std::string(moduleStart), url + 1) !=
            std::string_view::npos) {
        problem = "not a viewer: a page that does not embed exactly one program";
        return std::nullopt;
    }
    // A page cut anywhere loses its end, and with it the script that starts the program.
    const size_t last = page.find_last_not_of(" \t\r\n");
    if (last == std::string_view::npos || last < 6 || page.substr(last - 6, 7) != "</html>") {
        problem = "the page does not end with </html> (the file is cut short)";
        return std::nullopt;
    }
    const size_t start = url + moduleUrl.size();
    // The module ends at the first character that is neither a base64 digit nor '='. What follows
    // is kept unchanged as pageAfter.
    const size_t end = page.find_first_not_of(std::string(base64Digits) + "=", start);
    WebViewer viewer;
    viewer.pageBefore = page.substr(0, start);
    viewer.pageAfter = page.substr(end == std::string_view::npos ? page.size() : end);
    const std::optional<std::vector<uint8_t>> module = fromBase64(page.substr(start, end - start));
    // Set ahead of the checks, so that each early return below reports it; it is cleared only when
    // the whole module has been read.
    problem = "its program cannot be read: the module is cut or overwritten";
    if (!module || module->size() < 8 ||
        !std::equal(module->begin(), module->begin() + 8,
                    std::array<uint8_t, 8>{0, 'a', 's', 'm', 1, 0, 0, 0}.begin()))
        return std::nullopt;
    Reader reader{*module, 8};
    std::optional<std::vector<Segment>> segments;
    // Both start at 0, so a module with neither section passes the comparison below, while one
    // with only one of them passes only if that one counts 0.
    std::optional<uint32_t> functions = 0, bodies = 0;
    uint8_t lastId = 0;
    while (reader.pos < module->size()) {
        const size_t first = reader.pos;
        const uint8_t id = reader.byte();
        const uint32_t length = reader.unsignedNumber();
        if (reader.failed || length > module->size() - reader.pos) return std::nullopt;
        // The known sections come once each, in their order (the data count before the code);
        // custom ones (0) anywhere.
        const auto order = [](uint8_t section) {
            return section == dataCountSectionId ? 9.5 : section;
        };
        // Using <= refuses a repeated section as well as one out of order. A custom section leaves
        // lastId alone, so it does not interrupt the sequence.
        if (id > dataCountSectionId || (id != 0 && lastId != 0 && order(id) <= order(lastId)))
            return std::nullopt;
        if (id != 0) lastId = id;
        const auto content = module->begin() + static_cast<ptrdiff_t>(reader.pos);
        const std::vector<uint8_t> bytes(content, content + length);
        if (id == functionSectionId && !(functions = entriesOf(bytes, false))) return std::nullopt;
        if (id == codeSectionId && !(bodies = entriesOf(bytes, true))) return std::nullopt;
        if (id == dataSectionId) {
            segments = segmentsOf(bytes);
            if (!segments) return std::nullopt;
            // Taken before this section is appended, so it is the index the section is about to
            // get.
            viewer.dataSection = viewer.sections.size();
        }
        reader.pos += length;
        viewer.sections.emplace_back(module->begin() + static_cast<ptrdiff_t>(first),
                                     module->begin() + static_cast<ptrdiff_t>(reader.pos));
    }
    if (!segments || segments->empty() || functions != bodies) return std::nullopt;
    // Memory is whole pages of zeros where no segment says otherwise: the flat image runs to
    // the end of the last segment's page, so that a region's zero tail is in it.
    uint64_t low = UINT32_MAX, high = 0;
    for (const Segment& segment : *segments) {
        low = std::min<uint64_t>(low, segment.address);
        high = std::max<uint64_t>(high, uint64_t{segment.address} + segment.bytes.size());
    }
    // Rounds up to a whole page: an end at 70000 becomes 131072. The sums are 64-bit because a
    // segment near the top of the address space would overflow 32 bits.
    high = (high + wasmPage - 1) / wasmPage * wasmPage;
    // Limits the flat image to 64 MiB, since two segments far apart would otherwise have all the
    // space between them allocated.
    if (high - low > (uint64_t{64} << 20)) return std::nullopt;
    viewer.memoryBase = static_cast<uint32_t>(low);
    viewer.memory.assign(static_cast<size_t>(high - low), 0);
    // Copied in file order, so where segments overlap the later one wins, as when the module is
    // instantiated.
    for (const Segment& segment : *segments)
        std::copy(segment.bytes.begin(), segment.bytes.end(),
                  viewer.memory.begin() + static_cast<ptrdiff_t>(segment.address - low));
    problem.clear();
    return viewer;
}

namespace {

constexpr std::string_view titleOpen = "<title>", titleClose = "</title>";
constexpr std::string_view languageOpen = "<html lang=\"", baseLanguage = "en";
constexpr std::string_view textOpen = "<pre id=\"document\">", textClose = "</pre>";

// Where in the page's text before its program the title's text and the document's text are,
// each as its offset (npos where the page has none) and length.
struct StampedParts {
    size_t title = std::string::npos, titleLength = 0;
    size_t text = std::string::npos, textLength = 0;
    size_t language = std::string::npos, languageLength = 0;
};

// The offsets hold only for the string as passed: a replacement that changes the length moves
// every part behind it. A part counts as present only when its closing mark is found too, and it
// may be empty.
StampedParts stampedParts(std::string_view before) {
    StampedParts parts;
    const size_t open = before.find(titleOpen), close = before.find(titleClose);
    if (open != std::string::npos && close != std::string::npos && open < close) {
        parts.title = open + titleOpen.size();
        parts.titleLength = close - parts.title;
    }
    const size_t html = before.find(languageOpen);
    const size_t htmlEnd =
        html == std::string::npos ? html : before.find('"', html + languageOpen.size());
    if (htmlEnd != std::string::npos) {
        parts.language = html + languageOpen.size();
        parts.languageLength = htmlEnd - parts.language;
    }
    const size_t textAt = before.find(textOpen);
    const size_t textEnd =
        textAt == std::string::npos ? textAt : before.find(textClose, textAt + textOpen.size());
    if (textEnd != std::string::npos) {
        parts.text = textAt + textOpen.size();
        parts.textLength = textEnd - parts.text;
    }
    return parts;
}

}  // namespace

// The title's tag goes with its text, as viewers have been sealed since before they carried
// their document's text.
std::string unstampedPage(std::string_view before) {
    std::string page(before);
    if (const StampedParts stamped = stampedParts(page); stamped.language != std::string::npos)
        page.replace(stamped.language, stamped.languageLength, baseLanguage);
    // Searched again because the language may have changed length: "pt-BR" to "en" moves all that
    // follows by three.
    const StampedParts parts = stampedParts(page);
    if (parts.text != std::string::npos) page.erase(parts.text, parts.textLength);
    if (parts.title != std::string::npos) {
        const size_t at = parts.title - titleOpen.size();
        // The text is already gone by now, so a title that came after it has moved forward by the
        // text's length.
        page.erase(parts.text != std::string::npos && parts.text < parts.title
                       ? at - parts.textLength
                       : at,
                   parts.titleLength + titleOpen.size());
    }
    return page;
}

// Only the data section and, if there is one, the data count section are written anew. Both take
// their number from the same segments, because a module whose two counts differ is invalid.
std::string webViewerPage(const WebViewer& viewer, const PageWords& words) {
    const std::string_view title = words.title, text = words.text;
    const std::vector<Segment> segments = segmentsFrom(viewer.memoryBase, viewer.memory);
    std::vector<uint8_t> data;
    appendUnsigned(data, static_cast<uint32_t>(segments.size()));
    for (const Segment& segment : segments) {
        data.insert(data.end(), {0, i32Const});
        appendSigned(data, static_cast<int32_t>(segment.address));
        data.push_back(endOfExpression);
        appendUnsigned(data, static_cast<uint32_t>(segment.bytes.size()));
        data.insert(data.end(), segment.bytes.begin(), segment.bytes.end());
    }
    std::vector<uint8_t> module{0, 'a', 's', 'm', 1, 0, 0, 0};
    for (size_t i = 0; i < viewer.sections.size(); ++i) {
        const std::vector<uint8_t>& original = viewer.sections[i];
        std::vector<uint8_t> count;
        appendUnsigned(count, static_cast<uint32_t>(segments.size()));
        // Each stored section begins with its id byte, so original[0] tells its kind.
        const std::vector<uint8_t> written = i == viewer.dataSection ? section(dataSectionId, data)
                                             : original[0] == dataCountSectionId
                                                 ? section(dataCountSectionId, count)
                                                 : original;
        module.insert(module.end(), written.begin(), written.end());
    }
    std::string before = viewer.pageBefore;
    const StampedParts parts = stampedParts(before);
    // The later part first, so that the earlier one's offset holds.
    const bool textFirst = parts.text < parts.title;
    // Unlike an empty title, an empty text is stamped too and clears what the page held.
    if (!textFirst && parts.text != std::string::npos)
        before.replace(parts.text, parts.textLength, htmlEscaped(text));
    if (!title.empty() && parts.title != std::string::npos)
        before.replace(parts.title, parts.titleLength, htmlEscaped(title));
    if (textFirst) before.replace(parts.text, parts.textLength, htmlEscaped(text));
    // This offset was taken before the title and text were replaced, so it relies on the html tag
    // standing ahead of both.
    if (parts.language != std::string::npos && !words.language.empty())
        before.replace(parts.language, parts.languageLength, htmlEscaped(words.language));
    return before + toBase64(module) + viewer.pageAfter;
}
