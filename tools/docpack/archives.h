#pragma once
// Viewers packed for the way to a reader: a gzip tar that keeps a Linux viewer's run bit, a zip
// for Windows. The bytes depend on the members and the time given alone, the same from the
// command line, docpack.exe and the web page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ArchiveMember {
    std::string name;  // the path inside the archive, with '/' between folders
    std::vector<uint8_t> bytes;
    bool executable = false;  // mode 755, else 644
};

// What archive a viewer's name asks for: NAME.tar.gz (or .tgz) or NAME.zip, in any case.
enum class ArchiveKind : uint8_t { none, tarGz, zip };
ArchiveKind archiveKindOf(std::string_view fileName);
// The name without its archive suffix: book.tar.gz gives book.
std::string withoutArchiveSuffix(std::string_view fileName);

// The time docpack gives the viewers it packs, the earliest a zip can hold (1980-01-01, UTC):
// the same text makes the same archive, from any docpack at any time.
inline constexpr int64_t archiveTime = 315532800;

// The members in a ustar archive, gzip-compressed; every member's time is mtime (seconds since
// 1970, UTC), and it belongs to root.
std::vector<uint8_t> gzipTarOf(const std::vector<ArchiveMember>& members, int64_t mtime);
// The members in a zip archive, compressed, with their Unix modes and the time mtime.
std::vector<uint8_t> zipOf(const std::vector<ArchiveMember>& members, int64_t mtime);

// A field of bytes bytes (2 or 4) in the little-endian order of the formats docpack writes: zip,
// gzip, the Windows icon.
void putLittle(std::vector<uint8_t>& out, uint32_t value, int bytes);

// DEFLATE (RFC 1951) with the fixed codes, and the CRC-32 that gzip and zip check it with.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes);
uint32_t crc32Of(const std::vector<uint8_t>& bytes);
