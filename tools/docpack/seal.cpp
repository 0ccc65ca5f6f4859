// docviewer-seal: seals a base viewer once it is linked, as the build does: writes into its
// picture region the digest of its program without its regions, by which docpack knows, for
// every viewer made from it, that the program is whole.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/files.h"
#include "tools/docpack/viewerimage.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: docviewer-seal VIEWER\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (!in.eof() && !in) {
        std::cerr << "docviewer-seal: " << argv[1] << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    std::string problem;
    std::optional<ViewerImage> viewer = openViewer(std::move(file), problem);
    if (!viewer) {
        std::cerr << "docviewer-seal: " << argv[1] << " is " << problem << "\n";
        return 1;
    }
    sealViewer(*viewer);
    const std::vector<uint8_t> sealed = viewerFile(*viewer, {});
    ReplacingFile out;
    if (!beginReplacing(out, argv[1])) {
        std::cerr << "docviewer-seal: " << out.problem << "\n";
        return 1;
    }
    writeToFile(out, reinterpret_cast<const char*>(sealed.data()), sealed.size());
    if (!finishReplacing(out)) {
        std::cerr << "docviewer-seal: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
