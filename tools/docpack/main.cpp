// docpack: makes a viewer that carries a given text, from a built viewer, without a compiler.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "data/documentregion.h"
#include "platform/files.h"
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

std::string systemError(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// A viewer, read whole: a regular file of a size that a viewer can have.
std::vector<uint8_t> readViewer(const std::string& path) {
    constexpr off_t largestViewer = 64 << 20;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) fail(systemError(path));
    if (S_ISDIR(st.st_mode)) fail(path + ": " + std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) fail(path + " is not a regular file");
    if (st.st_size > largestViewer) fail(path + ": not a viewer: larger than any viewer");
    std::vector<uint8_t> image(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < image.size()) {
        const ssize_t n = read(fd, image.data() + got, image.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(systemError(path));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    image.resize(got);
    return image;
}

[[noreturn]] void report(const std::string& file, const DocumentProblem& problem) {
    std::cerr << file << ":" << problem.line << ":" << problem.col << ": " << problem.message
              << "\n";
    std::exit(1);
}

// The text, converted as it is read: reading stops at the first thing a viewer cannot carry.
std::vector<std::string> documentOf(const Arguments& args) {
    const int fd = open(args.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(systemError(args.input));
    TextConverter converter;
    converter.options = args.options;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(systemError(args.input));
        if (n == 0 || !feedText(converter, std::string_view(buffer, static_cast<size_t>(n)))) break;
    }
    close(fd);
    const ConvertedDocument document = finishText(converter);
    if (document.problem) report(args.input, *document.problem);
    return document.lines;
}

std::string besideMe(const char* name) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return name;
    return (self.parent_path() / name).string();
}

void writeViewer(const std::string& path, const std::vector<uint8_t>& image, mode_t mode) {
    ReplacingFile file;
    if (!beginReplacing(file, path.c_str(), mode)) fail(file.problem);
    writeToFile(file, reinterpret_cast<const char*>(image.data()), image.size());
    if (!finishReplacing(file)) fail("cannot write " + path + ": " + std::strerror(errno));
}

// The viewer to write must not be what it is made from, however either is named.
void refuseToOverwrite(const std::string& output, const std::string& source, const char* what) {
    struct stat out {
    }, in{};
    if (stat(output.c_str(), &out) == 0 && stat(source.c_str(), &in) == 0 &&
        out.st_dev == in.st_dev && out.st_ino == in.st_ino)
        fail(output + " is " + what + " itself: not overwritten");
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
    const std::vector<uint8_t> image = readViewer(args.input);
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
    refuseToOverwrite(args.output, args.input, "the text");
    refuseToOverwrite(args.output, args.base, "the base viewer");
    const std::vector<std::string> lines = documentOf(args);
    std::vector<uint8_t> image = readViewer(args.base);
    struct stat baseStat {};
    if (stat(args.base.c_str(), &baseStat) != 0) fail(systemError(args.base));
    const RegionSearch region = findDocumentRegion(image);
    if (!region.offset) fail(args.base + ": " + region.problem);
    stampDocument(image, *region.offset, buildBlob(lines));
    writeViewer(args.output, image, baseStat.st_mode & 0777);
}

}  // namespace

int main(int argc, char** argv) try {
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
} catch (const std::exception& error) {
    fail(error.what());
}
