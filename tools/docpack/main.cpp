// docpack: makes a viewer that carries a given text, from a built viewer, without a compiler.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/docpack/documentblob.h"

namespace {

const char usage[] =
    "usage: docpack INPUT.txt -o OUTPUT [--base VIEWER]\n"
    "\n"
    "Makes OUTPUT, a copy of the viewer VIEWER that carries the UTF-8 text INPUT.txt.\n"
    "VIEWER defaults to the docviewer installed beside docpack.\n"
    "\n"
    "  -o FILE        the viewer to write\n"
    "  --base FILE    the viewer to copy (any built viewer, whatever document it carries)\n"
    "  --help         this text\n"
    "  --version      the version\n";

struct Arguments {
    std::string input, output, base;
};

[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "docpack: " << message << "\n" << usage;
    std::exit(2);
}

Arguments parseArguments(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a file name");
            return argv[++i];
        };
        if (arg == "--help") {
            std::cout << usage;
            std::exit(0);
        } else if (arg == "--version") {
            std::cout << "docpack " DOCVIEWER_VERSION "\n";
            std::exit(0);
        } else if (arg == "-o") {
            args.output = value();
        } else if (arg == "--base") {
            args.base = value();
        } else if (arg.size() > 1 && arg[0] == '-') {
            usageError("unknown option " + arg);
        } else if (args.input.empty()) {
            args.input = arg;
        } else {
            usageError("more than one input file");
        }
    }
    if (args.input.empty()) usageError("no input file");
    if (args.output.empty()) usageError("no output file (-o)");
    return args;
}

std::string besideMe(const char* name) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return name;
    return (self.parent_path() / name).string();
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "docpack: " << message << "\n";
    std::exit(1);
}

void report(const std::string& file, const DocumentProblem& problem) {
    std::cerr << file << ":" << problem.line << ":" << problem.col << ": " << problem.message
              << "\n";
    std::exit(1);
}

// Writes next to the target and renames, so that OUTPUT is either the old file or the new
// one, never half of one.
void writeExecutable(const std::string& path, const std::vector<uint8_t>& image, mode_t mode) {
    const std::string temporary = path + ".docpack-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) fail("cannot write " + path + ": " + std::strerror(errno));
    size_t written = 0;
    while (written < image.size()) {
        const ssize_t n = write(fd, image.data() + written, image.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        written += static_cast<size_t>(n);
    }
    const bool complete = written == image.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !complete || std::rename(name.data(), path.c_str()) != 0) {
        const int error = complete ? errno : writeError;
        unlink(name.data());
        fail("cannot write " + path + ": " + std::strerror(error));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv);
    if (args.base.empty()) args.base = besideMe("docviewer");

    std::vector<uint8_t> text;
    if (!readFile(args.input, text)) fail("cannot read " + args.input + ": " + std::strerror(errno));
    const ConvertedDocument document = convertText(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    if (document.problem) report(args.input, *document.problem);
    if (const auto problem = blobProblem(document.lines)) report(args.input, *problem);

    std::vector<uint8_t> image;
    struct stat baseStat{};
    if (!readFile(args.base, image) || stat(args.base.c_str(), &baseStat) != 0)
        fail("cannot read the viewer " + args.base + ": " + std::strerror(errno));
    const RegionSearch region = findDocumentRegion(image);
    if (!region.offset) fail(args.base + ": " + region.problem);

    stampDocument(image, *region.offset, buildBlob(document.lines));
    writeExecutable(args.output, image, baseStat.st_mode & 07777);
    return 0;
}
