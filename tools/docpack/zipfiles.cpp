// docviewer-zip: the Windows zip of the build, written as docpack writes its zips: the members
// in the order given, each with its mode's run bit and the sources' time, and nothing of the
// machine or the moment it was made on. A member named .txt is text for Windows: its lines end
// in CR LF.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/docpack/archives.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: docviewer-zip ZIP NAME=FILE...\n";
        return 2;
    }
    std::vector<ArchiveMember> members;
    for (int i = 2; i < argc; ++i) {
        const std::string given = argv[i];
        const size_t equals = given.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::cerr << "docviewer-zip: " << given << " is not NAME=FILE\n";
            return 2;
        }
        const std::string file = given.substr(equals + 1);
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        struct stat info {};
        if (!in.is_open() || stat(file.c_str(), &info) != 0) {
            std::cerr << "docviewer-zip: " << file << ": " << std::strerror(errno) << "\n";
            return 1;
        }
        const std::string name = given.substr(0, equals);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
            std::vector<uint8_t> text;
            for (size_t at = 0; at < bytes.size(); ++at) {
                if (bytes[at] == '\n' && (at == 0 || bytes[at - 1] != '\r')) text.push_back('\r');
                text.push_back(bytes[at]);
            }
            bytes = std::move(text);
        }
        members.push_back({name, std::move(bytes), (info.st_mode & 0100) != 0});
    }
    const std::vector<uint8_t> zip = zipOf(members, DOCVIEWER_SOURCE_TIME);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
    if (!out.flush()) {
        std::cerr << "docviewer-zip: " << argv[1] << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}
