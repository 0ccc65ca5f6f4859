// docviewer-icon: the Windows viewers' icon from its drawing (data/icon.txt: 32 rows of 32
// characters, . clear and a hex digit one of the 16 VGA colours), as a 32 x 32 icon file of
// 32-bit pixels with their transparency mask.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tools/docpack/archives.h"

namespace {

constexpr int side = 32;

void put16(std::vector<uint8_t>& out, uint32_t value) {
    putLittle(out, value, 2);
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    putLittle(out, value, 4);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: docviewer-icon DRAWING ICON\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') rows.push_back(line);
    if (rows.size() != side) {
        std::cerr << "docviewer-icon: " << argv[1] << " has " << rows.size() << " rows, not 32\n";
        return 1;
    }
    std::vector<uint8_t> pixels, mask;
    // Bottom row first, as a bitmap has them; the mask's rows are 32 bits, set where clear.
    for (int row = side - 1; row >= 0; --row) {
        const std::string& line = rows[static_cast<size_t>(row)];
        if (line.size() != side) {
            std::cerr << "docviewer-icon: " << argv[1] << ": row " << row + 1
                      << " is not 32 characters\n";
            return 1;
        }
        uint32_t clearBits = 0;
        for (int col = 0; col < side; ++col) {
            const char ch = line[static_cast<size_t>(col)];
            const int colour = ch >= '0' && ch <= '9'   ? ch - '0'
                               : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                        : -1;
            if (ch != '.' && colour < 0) {
                std::cerr << "docviewer-icon: " << argv[1] << ":" << row + 1 << ":" << col + 1
                          << ": " << ch << " is no colour (. or 0 to F)\n";
                return 1;
            }
            const uint32_t rgb = colour < 0 ? 0 : vgaPalette[static_cast<size_t>(colour)];
            pixels.push_back(static_cast<uint8_t>(rgb));
            pixels.push_back(static_cast<uint8_t>(rgb >> 8));
            pixels.push_back(static_cast<uint8_t>(rgb >> 16));
            pixels.push_back(colour < 0 ? 0 : 0xFF);
            if (colour < 0) clearBits |= 0x80000000U >> col;
        }
        for (int shift = 24; shift >= 0; shift -= 8)
            mask.push_back(static_cast<uint8_t>(clearBits >> shift));
    }
    std::vector<uint8_t> image;
    put32(image, 40);        // the bitmap header's size
    put32(image, side);      // width
    put32(image, 2 * side);  // height: the pixels and the mask
    put16(image, 1);         // planes
    put16(image, 32);        // bits a pixel
    put32(image, 0);         // no compression
    put32(image, static_cast<uint32_t>(pixels.size() + mask.size()));
    for (int i = 0; i < 4; ++i) put32(image, 0);
    image.insert(image.end(), pixels.begin(), pixels.end());
    image.insert(image.end(), mask.begin(), mask.end());
    std::vector<uint8_t> icon;
    put16(icon, 0);
    put16(icon, 1);  // an icon
    put16(icon, 1);  // of one image
    icon.push_back(side);
    icon.push_back(side);
    icon.push_back(0);  // no palette
    icon.push_back(0);
    put16(icon, 1);
    put16(icon, 32);
    put32(icon, static_cast<uint32_t>(image.size()));
    put32(icon, 22);  // after this header and its one entry
    icon.insert(icon.end(), image.begin(), image.end());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(icon.data()),
              static_cast<std::streamsize>(icon.size()));
    if (!out.flush()) {
        std::cerr << "docviewer-icon: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
