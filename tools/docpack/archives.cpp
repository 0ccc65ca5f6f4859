/*
 * Packs members into a gzip tar or a zip in memory, with a DEFLATE compressor of its own.
 * gzipTarOf lays out the whole tar and then compresses it as one stream; zipOf compresses member
 * by member and gathers the central directory alongside, to append it after the last one. Both
 * rest on deflated for the data and crc32Of for the checksum, taken over the uncompressed bytes.
 * deflated looks for repeats and hands literals and matches to a BitWriter, whose flush has to
 * come last, or the final bits would never reach the output.
 */
#include "tools/docpack/archives.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "tools/docpack/targets.h"

namespace {

// withoutArchiveSuffix strips these, while archiveKindOf spells the same three out itself: a new
// suffix has to go into both.
constexpr std::string_view archiveSuffixes[] = {".tar.gz", ".tgz", ".zip"};

// --- DEFLATE --------------------------------------------------------------------------------

// Bits go out from the lowest of each byte on; Huffman codes with their first bit first.
struct BitWriter {
    std::vector<uint8_t> out;
    // Bits not yet in out, the oldest lowest. Between calls fewer than 8 are left.
    uint32_t pending = 0;
    int pendingBits = 0;
    // The value must have no bits above count, as they would be mixed into the next field. With up
    // to 7 bits left over, a count of up to 25 fits the 32.
    void bits(uint32_t value, int count) {
        pending |= value << pendingBits;
        pendingBits += count;
        while (pendingBits >= 8) {
            out.push_back(static_cast<uint8_t>(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    void code(uint32_t value, int length) {
        uint32_t reversed = 0;
        // Bit i moves to length - 1 - i, since bits() sends the lowest first: the 8-bit code
        // 11000000 becomes 00000011.
        for (int i = 0; i < length; ++i) reversed |= ((value >> i) & 1) << (length - 1 - i);
        bits(reversed, length);
    }
    // Fills the last byte up with zero bits. Called in mid-stream, that padding would be read as
    // data.
    void flush() {
        if (pendingBits > 0) out.push_back(static_cast<uint8_t>(pending));
        pending = 0;
        pendingBits = 0;
    }
};

// The fixed literal/length code of RFC 1951, 3.2.6.
void literalOrLength(BitWriter& writer, int symbol) {
    // Each range starts at a code of its own: 'A' (65) gives 0x30 + 65 = 0x71 in 8 bits, the end
    // mark 256 gives 0 in 7.
    if (symbol < 144)
        writer.code(0x30 + static_cast<uint32_t>(symbol), 8);
    else if (symbol < 256)
        writer.code(0x190 + static_cast<uint32_t>(symbol - 144), 9);
    else if (symbol < 280)
        writer.code(static_cast<uint32_t>(symbol - 256), 7);
    else
        writer.code(0xC0 + static_cast<uint32_t>(symbol - 280), 8);
}

// The shortest length of each code, in rising order for the binary search in match. 258 has an
// entry of its own, so it never goes out as 227 plus 31.
constexpr std::array<int, 29> lengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                            15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
// How many bits follow each length code to say how far the length lies above its base.
constexpr std::array<int, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> distanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Takes lengths from 3 to 258 and distances from 1 to 32768; below the first base the search would
// step in front of the table. Length 20 finds base 19 at index 12, so symbol 269 and the value 1
// in 2 bits; distance 10 finds base 9 at index 6, so code 6 and the value 1 in 2 bits.
void match(BitWriter& writer, int length, int distance) {
    const auto lengthCode = static_cast<size_t>(
        std::upper_bound(lengthBase.begin(), lengthBase.end(), length) - lengthBase.begin() - 1);
    literalOrLength(writer, 257 + static_cast<int>(lengthCode));
    writer.bits(static_cast<uint32_t>(length - lengthBase[lengthCode]), lengthExtra[lengthCode]);
    const auto distanceCode =
        static_cast<size_t>(std::upper_bound(distanceBase.begin(), distanceBase.end(), distance) -
                            distanceBase.begin() - 1);
    // The distance code goes out first bit first like the Huffman codes, its extra bits lowest
    // first like plain numbers.
    writer.code(static_cast<uint32_t>(distanceCode), 5);
    writer.bits(static_cast<uint32_t>(distance - distanceBase[distanceCode]),
                distanceExtra[distanceCode]);
}

// The last distance code reaches 24577 + 8191 = 32768, so the window can't be larger.
constexpr int windowSize = 32768, shortestMatch = 3, longestMatch = 258;
// longestChain bounds the candidates tried at one position: more find longer matches, fewer run
// faster.
constexpr int hashBits = 15, longestChain = 128;

// --- Containers -----------------------------------------------------------------------------

void put16(std::vector<uint8_t>& out, uint32_t value) {
    putLittle(out, value, 2);
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    putLittle(out, value, 4);
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A ustar header field: the number in octal, digits - 1 of them and a NUL.
void octal(std::array<char, 512>& header, size_t at, size_t digits, uint64_t value) {
    // Fills from the last digit to the first, with leading zeros: 0644 in a field of 8 becomes
    // 0000644 and the NUL. The value has to fit in digits - 1 octal digits.
    for (size_t i = digits - 1; i-- > 0;) {
        header[at + i] = static_cast<char>('0' + (value & 7));
        value >>= 3;
    }
    header[at + digits - 1] = '\0';
}

// Writes no NUL: the header starts out zeroed, which ends a value shorter than its field.
void text(std::array<char, 512>& header, size_t at, std::string_view value) {
    std::copy(value.begin(), value.end(), header.begin() + static_cast<ptrdiff_t>(at));
}

// The days since 1970-01-01 as a civil date (H. Hinnant's algorithm): year, month, day.
std::array<int, 3> civilDate(int64_t days) {
    // Counts from 1 March of year 0 instead, so that a leap day falls at the end of its year. Day
    // 0 becomes 719468: era 4, year 369 of it, day 306 of that year, which comes out as
    // 1970-01-01.
    days += 719468;
    // Division rounds towards zero, so negative days are moved down first to round to the era
    // below.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<int>(days - era * 146097);
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int monthShifted = (5 * dayOfYear + 2) / 153;
    const int day = dayOfYear - (153 * monthShifted + 2) / 5 + 1;
    const int month = monthShifted < 10 ? monthShifted + 3 : monthShifted - 9;
    // January and February close a year that began in March, so they belong to the next civil
    // year.
    const auto year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// A zip's MS-DOS time and date of mtime (UTC), within the years it can say: 1980 to 2107.
std::array<uint16_t, 2> dosTimeAndDate(int64_t mtime) {
    // Rounds down for times before 1970 too: -1 gives day -1 and second 86399, not day 0 and a
    // negative second.
    const int64_t days = (mtime >= 0 ? mtime : mtime - 86399) / 86400;
    const auto seconds = static_cast<int>(mtime - days * 86400);
    auto [year, month, day] = civilDate(days);
    if (year < 1980) year = 1980, month = 1, day = 1;
    if (year > 2107) year = 2107, month = 12, day = 31;
    // Seconds are kept in steps of two: 13:45:30 packs as 13 << 11 | 45 << 5 | 15.
    return {static_cast<uint16_t>((seconds / 3600) << 11 | (seconds / 60 % 60) << 5 |
                                  (seconds % 60) / 2),
            static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day)};
}

}  // namespace

void putLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

ArchiveKind archiveKindOf(std::string_view fileName) {
    if (nameEndsWith(fileName, ".tar.gz") || nameEndsWith(fileName, ".tgz"))
        return ArchiveKind::tarGz;
    if (nameEndsWith(fileName, ".zip")) return ArchiveKind::zip;
    return ArchiveKind::none;
}

std::string withoutArchiveSuffix(std::string_view fileName) {
    for (const std::string_view suffix : archiveSuffixes)
        if (nameEndsWith(fileName, suffix))
            return std::string(fileName.substr(0, fileName.size() - suffix.size()));
    return std::string(fileName);
}

uint32_t crc32Of(const std::vector<uint8_t>& bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            // An entry is what its byte leaves after eight shifts, so that the loop below takes a
            // whole byte in one step.
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    // Starting from all ones makes leading zero bytes count. Empty input comes out as 0.
    uint32_t crc = 0xFFFFFFFF;
    for (const uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFF;
}

// One block with the fixed codes, its matches found greedily along hash chains of three bytes.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes) {
    BitWriter writer;
    writer.bits(1, 1);  // the last block
    writer.bits(1, 2);  // with the fixed codes
    // Positions are ints, with -1 for none, so the input has to stay below 2 GiB.
    const auto size = static_cast<int>(bytes.size());
    // head holds the newest position of each hash; previous, a ring of windowSize slots, leads
    // from a position to the one before it with the same hash.
    std::vector<int> head(size_t{1} << hashBits, -1), previous(windowSize, -1);
    const auto hashAt = [&](int at) {
        const uint32_t three = uint32_t{bytes[static_cast<size_t>(at)]} << 16 |
                               uint32_t{bytes[static_cast<size_t>(at) + 1]} << 8 |
                               bytes[static_cast<size_t>(at) + 2];
        // The product wraps at 32 bits and its top 15 choose the slot. Different triples can share
        // one, so the bytes are still compared below.
        return static_cast<size_t>((three * 2654435761U) >> (32 - hashBits));
    };
    const auto insert = [&](int at) {
        if (at + shortestMatch > size) return;
        const size_t hash = hashAt(at);
        // The old head has to be saved before it is replaced, or the position would link to
        // itself.
        previous[static_cast<size_t>(at % windowSize)] = head[hash];
        head[hash] = at;
    };
    for (int at = 0; at < size;) {
        int bestLength = 0, bestDistance = 0;
        if (at + shortestMatch <= size) {
            // A match may overlap what it produces: five 'a's become one literal and a match of
            // length 4 at distance 1.
            const int most = std::min(longestMatch, size - at);
            int candidate = head[hashAt(at)];
            for (int chain = 0;
                 candidate >= 0 && at - candidate <= windowSize && chain < longestChain; ++chain) {
                int length = 0;
                while (length < most && bytes[static_cast<size_t>(candidate + length)] ==
                                            bytes[static_cast<size_t>(at + length)])
                    ++length;
                // A tie keeps the earlier find, which is the nearer one and needs no more distance
                // bits.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = at - candidate;
                    if (length == most) break;
                }
                const int before = previous[static_cast<size_t>(candidate % windowSize)];
                if (before >= candidate) break;  // the slot holds a newer position now
                candidate = before;
            }
        }
        // Repeats shorter than three bytes have no length code and go out as literals.
        if (bestLength >= shortestMatch) {
            match(writer, bestLength, bestDistance);
            // Positions inside the match are entered too, so that later matches can start there.
            for (int i = 0; i < bestLength; ++i) insert(at + i);
            at += bestLength;
        } else {
            literalOrLength(writer, bytes[static_cast<size_t>(at)]);
            insert(at);
            ++at;
        }
    }
    // Symbol 256 ends the block; empty input is just the block header and this.
    literalOrLength(writer, 256);
    writer.flush();
    return writer.out;
}

std::vector<uint8_t> gzipTarOf(const std::vector<ArchiveMember>& members, int64_t mtime) {
    std::vector<uint8_t> tar;
    for (const ArchiveMember& member : members) {
        std::array<char, 512> header{};
        // The field holds 100 bytes, and a name that fills it has no NUL.
        text(header, 0, member.name.substr(0, 100));
        octal(header, 100, 8, member.executable ? 0755 : 0644);
        octal(header, 108, 8, 0);
        octal(header, 116, 8, 0);
        octal(header, 124, 12, member.bytes.size());
        octal(header, 136, 12, static_cast<uint64_t>(std::max<int64_t>(mtime, 0)));
        // The checksum is taken with its own field as eight spaces. Afterwards six digits and a
        // NUL replace seven of them, and the last space stays.
        std::fill_n(header.begin() + 148, 8, ' ');
        header[156] = '0';
        // The length is given because the text holds a NUL, and the literal is split so that the
        // zeros aren't read as part of the escape.
        text(header, 257,
             std::string_view("ustar\0"
                              "00",
                              8));
        text(header, 265, "root");
        text(header, 297, "root");
        unsigned sum = 0;
        for (const char byte : header) sum += static_cast<unsigned char>(byte);
        octal(header, 148, 7, sum);
        tar.insert(tar.end(), header.begin(), header.end());
        append(tar, member.bytes);
        // Pads to whole blocks: 600 bytes grow to 1024, while 1024 stay as they are.
        tar.resize((tar.size() + 511) / 512 * 512);
    }
    // Two empty blocks end it, in records of twenty blocks as tar writes them.
    tar.resize(tar.size() + 1024);
    tar.resize((tar.size() + 10239) / 10240 * 10240);
    std::vector<uint8_t> gzip = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};  // no name, no time
    append(gzip, deflated(tar));
    put32(gzip, crc32Of(tar));
    put32(gzip, static_cast<uint32_t>(tar.size()));
    return gzip;
}

std::vector<uint8_t> zipOf(const std::vector<ArchiveMember>& members, int64_t mtime) {
    const std::array<uint16_t, 2> dos = dosTimeAndDate(mtime);
    std::vector<uint8_t> zip, directory;
    for (const ArchiveMember& member : members) {
        const std::vector<uint8_t> data = deflated(member.bytes);
        // The offset is taken before anything of this member is written, as the directory has to
        // point at its local header.
        const uint32_t crc = crc32Of(member.bytes), offset = static_cast<uint32_t>(zip.size());
        // Bit 0x0800 declares the name to be UTF-8, and is set only when some byte is outside
        // ASCII.
        const bool utf8 = std::any_of(member.name.begin(), member.name.end(),
                                      [](char ch) { return (ch & 0x80) != 0; });
        // The local header and the directory entry share this run of fields, so one lambda keeps
        // the two alike.
        const auto fields = [&](std::vector<uint8_t>& out) {
            put16(out, 20);  // version needed: deflate
            put16(out, utf8 ? 0x0800 : 0);
            put16(out, 8);  // deflated
            put16(out, dos[0]);
            put16(out, dos[1]);
            put32(out, crc);
            put32(out, static_cast<uint32_t>(data.size()));
            put32(out, static_cast<uint32_t>(member.bytes.size()));
            put16(out, static_cast<uint32_t>(member.name.size()));
            put16(out, 0);  // no extra field
        };
        put32(zip, 0x04034B50);
        fields(zip);
        zip.insert(zip.end(), member.name.begin(), member.name.end());
        append(zip, data);
        put32(directory, 0x02014B50);
        put16(directory, 3 << 8 | 30);  // made on Unix, zip 3.0: the modes below are Unix's
        fields(directory);
        put16(directory, 0);  // no comment
        put16(directory, 0);  // disk 0
        put16(directory, 0);  // binary
        // The Unix mode goes in the upper half, with 0100000 for a regular file: 0100755 gives
        // 0x81ED0000.
        put32(directory, (0100000U | (member.executable ? 0755U : 0644U)) << 16);
        put32(directory, offset);
        directory.insert(directory.end(), member.name.begin(), member.name.end());
    }
    const auto directoryOffset = static_cast<uint32_t>(zip.size());
    append(zip, directory);
    put32(zip, 0x06054B50);
    put16(zip, 0);
    put16(zip, 0);
    // Entries on this disk, then in all: the same number, as there is one disk. The field has 16
    // bits.
    put16(zip, static_cast<uint32_t>(members.size()));
    put16(zip, static_cast<uint32_t>(members.size()));
    put32(zip, static_cast<uint32_t>(directory.size()));
    put32(zip, directoryOffset);
    put16(zip, 0);
    return zip;
}
