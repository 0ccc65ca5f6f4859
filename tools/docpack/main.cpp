// docpack: makes a viewer that carries a given text, from a built viewer, without a compiler.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "data/documentregion.h"
#include "tools/docpack/documentblob.h"

namespace {

const char usage[] =
    "usage: docpack [--cp437] [--wrap] TEXT -o VIEWER [--base BASE]\n"
    "       docpack --check [--cp437] [--wrap] TEXT\n"
    "       docpack --extract VIEWER\n"
    "\n"
    "Makes VIEWER, a copy of the viewer BASE that carries the document TEXT. BASE is any\n"
    "built viewer, whatever it carries; it defaults to the docviewer installed beside docpack.\n"
    "\n"
    "  -o FILE        the viewer to write (written whole or not at all)\n"
    "  --base FILE    the viewer to copy\n"
    "  --cp437        TEXT is in code page 437, not UTF-8\n"
    "  --wrap         fold lines longer than 80 characters at word boundaries\n"
    "  --check        say what a viewer of TEXT would carry, and write nothing\n"
    "  --extract      write the document of VIEWER to standard output as UTF-8\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 done, 1 a document or viewer that cannot be used, 2 wrong usage.\n";

enum class Mode { pack, check, extract };

struct Arguments {
    Mode mode = Mode::pack;
    std::string input, output, base;
    ConvertOptions options;
};

[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "docpack: " << message << "\n" << usage;
    std::exit(2);
}

Arguments parseArguments(int argc, char** argv) {
    Arguments args;
    bool modeGiven = false;
    const auto setMode = [&](Mode mode) {
        if (modeGiven) usageError("--check and --extract go alone");
        args.mode = mode;
        modeGiven = true;
    };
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
        } else if (arg == "--cp437") {
            args.options.cp437 = true;
        } else if (arg == "--wrap") {
            args.options.wrap = true;
        } else if (arg == "--check") {
            setMode(Mode::check);
        } else if (arg == "--extract") {
            setMode(Mode::extract);
        } else if (arg.size() > 1 && arg[0] == '-') {
            usageError("unknown option " + arg);
        } else if (args.input.empty()) {
            args.input = arg;
        } else {
            usageError("more than one input file");
        }
    }
    if (args.input.empty())
        usageError(args.mode == Mode::extract ? "no viewer to read" : "no text file");
    if (args.mode == Mode::pack && args.output.empty()) usageError("no output file (-o)");
    if (args.mode != Mode::pack && (!args.output.empty() || !args.base.empty()))
        usageError("-o and --base go with making a viewer");
    if (args.mode == Mode::extract && (args.options.cp437 || args.options.wrap))
        usageError("--cp437 and --wrap go with a text");
    return args;
}

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "docpack: " << message << "\n";
    std::exit(1);
}

std::vector<uint8_t> readFile(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + std::string(what) + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) fail("cannot read " + std::string(what) + path);
    return bytes;
}

[[noreturn]] void report(const std::string& file, const DocumentProblem& problem) {
    std::cerr << file << ":" << problem.line << ":" << problem.col << ": " << problem.message
              << "\n";
    std::exit(1);
}

std::vector<std::string> documentOf(const Arguments& args) {
    const std::vector<uint8_t> text = readFile(args.input, "");
    const ConvertedDocument document = convertText(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), args.options);
    if (document.problem) report(args.input, *document.problem);
    if (const auto problem = blobProblem(document.lines)) report(args.input, *problem);
    return document.lines;
}

std::string besideMe(const char* name) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return name;
    return (self.parent_path() / name).string();
}

// Writes next to the target and renames, so that the target is either the old file or the
// new one, never half of one.
void writeExecutable(const std::string& path, const std::vector<uint8_t>& image, mode_t mode) {
    std::string name = path + ".docpack-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) fail("cannot write " + path + ": " + std::strerror(errno));
    size_t written = 0;
    int error = 0;
    while (written < image.size()) {
        const ssize_t n = write(fd, image.data() + written, image.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (error == 0 && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(name.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(name.c_str());
        fail("cannot write " + path + ": " + std::strerror(error));
    }
}

void check(const Arguments& args) {
    const std::vector<std::string> lines = documentOf(args);
    size_t empty = 0, longest = 0, longestAt = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        empty += lines[i].empty();
        if (lines[i].size() > longest) longest = lines[i].size(), longestAt = i + 1;
    }
    const size_t bytes = blobSize(lines);
    std::cout << args.input << ":\n"
              << "  lines         " << withThousands(lines.size()) << "\n"
              << "  empty lines   " << withThousands(empty) << "\n"
              << "  longest line  " << longest << " characters";
    if (longestAt > 0) std::cout << " (line " << longestAt << ")";
    std::cout << "\n"
              << "  blob          " << withThousands(bytes) << " bytes\n"
              << "  room left     " << withThousands(maxBlobSize - bytes) << " of "
              << withThousands(maxBlobSize) << " bytes\n";
}

void extract(const Arguments& args) {
    const std::vector<uint8_t> image = readFile(args.input, "the viewer ");
    const RegionSearch region = findDocumentRegion(image);
    if (!region.offset) fail(args.input + ": " + region.problem);
    const ReadDocument document = readBlob(image.data() + *region.offset, documentRegionSize);
    if (!document.lines) fail(args.input + ": " + document.problem);
    std::cout << linesAsUtf8(*document.lines);
    std::cout.flush();
    if (!std::cout) fail("cannot write the document to standard output");
}

void pack(Arguments args) {
    if (args.base.empty()) args.base = besideMe("docviewer");
    const std::vector<std::string> lines = documentOf(args);
    std::vector<uint8_t> image = readFile(args.base, "the viewer ");
    struct stat baseStat {};
    if (stat(args.base.c_str(), &baseStat) != 0) fail("cannot read the viewer " + args.base);
    const RegionSearch region = findDocumentRegion(image);
    if (!region.offset) fail(args.base + ": " + region.problem);
    stampDocument(image, *region.offset, buildBlob(lines));
    writeExecutable(args.output, image, baseStat.st_mode & 07777);
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv);
    switch (args.mode) {
        case Mode::check:
            check(args);
            break;
        case Mode::extract:
            extract(args);
            break;
        case Mode::pack:
            pack(args);
            break;
    }
    return 0;
}
