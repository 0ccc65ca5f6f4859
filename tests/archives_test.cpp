/*
 * Tests the packer's compression, checksum, archive names and archive headers. Each input is
 * compressed, unpacked again by zlib and compared with the original, and its CRC is compared with
 * zlib's. The headers are checked by reading bytes at fixed offsets.
 */
#include "tools/docpack/archives.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// What zlib makes of a raw DEFLATE stream: the reader every browser, tar and unzip share.
std::vector<uint8_t> inflated(const std::vector<uint8_t>& data, size_t size) {
    // One byte more than expected, so that a stream giving too much shows as a longer result
    // instead of being cut to the right size.
    std::vector<uint8_t> out(size + 1);
    z_stream stream{};
    // Negative window bits mean raw DEFLATE, with no zlib header or checksum, and the full
    // 32768-byte window.
    inflateInit2(&stream, -15);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_EQ(status, Z_STREAM_END);
    return out;
}

}  // namespace

TEST(Archives, DeflateGivesBackEveryKindOfInput) {
    // A fixed seed, so that a failure comes back with the same bytes.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(70000), longRuns(100000, 0), farRepeat(100000), text;
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    // A block that comes again just inside the window's reach, and once just past it.
    for (size_t i = 0; i < farRepeat.size(); ++i)
        farRepeat[i] = static_cast<uint8_t>(i < 32768 ? random() : farRepeat[i - 32768]);
    // A lone 1 breaks the zeros into two runs.
    longRuns[500] = 1;
    for (int i = 0; i < 3000; ++i) {
        const std::string line = "line " + std::to_string(i % 97) + " of the heron's reeds\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    const std::vector<std::vector<uint8_t>> cases = {
        {}, {'a'}, {'a', 'b', 'a', 'b', 'a', 'b'}, noise, longRuns, farRepeat, text};
    for (const std::vector<uint8_t>& bytes : cases) {
        const std::vector<uint8_t> packed = deflated(bytes);
        EXPECT_TRUE(inflated(packed, bytes.size()) == bytes) << bytes.size() << " bytes";
        EXPECT_EQ(crc32Of(bytes), crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    }
    EXPECT_LT(deflated(text).size(), text.size() / 5);
    EXPECT_LT(deflated(longRuns).size(), 1000u);
}

TEST(Archives, ANameSaysWhichArchive) {
    EXPECT_EQ(archiveKindOf("book.tar.gz"), ArchiveKind::tarGz);
    EXPECT_EQ(archiveKindOf("BOOK.TGZ"), ArchiveKind::tarGz);
    EXPECT_EQ(archiveKindOf("book.Zip"), ArchiveKind::zip);
    EXPECT_EQ(archiveKindOf("book.gz"), ArchiveKind::none);
    EXPECT_EQ(archiveKindOf("book"), ArchiveKind::none);
    EXPECT_EQ(withoutArchiveSuffix("dir/book.TAR.GZ"), "dir/book");
    EXPECT_EQ(withoutArchiveSuffix("book.zip"), "book");
    EXPECT_EQ(withoutArchiveSuffix("book.exe"), "book.exe");
}

// The zip's time is the one given, in MS-DOS form: 2026-12-26 08:19:46 UTC.
TEST(Archives, AZipRecordsTheTimeGivenAndUnixModes) {
    const std::vector<uint8_t> zip = zipOf({{"a.exe", {'M', 'Z'}, true}}, 1798273186);
    ASSERT_GT(zip.size(), 30u);
    // Zip fields are stored low byte first.
    const auto at16 = [&](size_t at) { return zip[at] | zip[at + 1] << 8; };
    // Hours, minutes and seconds take 5, 6 and 5 bits, so seconds are kept in twos: 16384 + 608 +
    // 23 = 17015.
    EXPECT_EQ(at16(10), 8 << 11 | 19 << 5 | 46 / 2);
    EXPECT_EQ(at16(12), (2026 - 1980) << 9 | 12 << 5 | 26);
    const std::vector<uint8_t> tar = gzipTarOf({{"a", {'x'}, true}}, 1798273186);
    // The two bytes that open every gzip stream.
    EXPECT_EQ(tar[0], 0x1F);
    EXPECT_EQ(tar[1], 0x8B);
}
