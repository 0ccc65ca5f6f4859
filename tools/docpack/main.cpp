// docpack: makes a viewer that carries a given text, from a built viewer, without a compiler.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "data/documentregion.h"
#include "data/pictureregion.h"
#include "platform/codepage437.h"
#include "platform/files.h"
#include "tools/docpack/documentblob.h"
#include "tools/docpack/pictures.h"
#include "tools/imgpack/imageencoder.h"

namespace {

const char usage[] =
    "usage: docpack [OPTIONS] TEXT -o VIEWER [--base BASE]\n"
    "       docpack --check [OPTIONS] TEXT\n"
    "       docpack --extract VIEWER\n"
    "       docpack --pictures VIEWER DIR\n"
    "\n"
    "Makes VIEWER, a copy of the viewer BASE that carries the document TEXT (- for standard\n"
    "input). BASE is any built viewer, whatever it carries; it defaults to the docviewer\n"
    "installed beside docpack. What BASE shows besides the text (the menu picture, the\n"
    "closing picture, the farewell line) stays unless an option gives another.\n"
    "\n"
    "  -o FILE           the viewer to write (written whole or not at all)\n"
    "  --base FILE       the viewer to copy\n"
    "  --menu PICTURE    the menu picture, a picture source (see --pictures)\n"
    "  --closing PICTURE the closing picture, a picture source\n"
    "  --farewell LINE   the farewell line: text with |NN colour codes, at most 80 shown\n"
    "  --cp437           TEXT is in code page 437, not UTF-8\n"
    "  --wrap            fold lines longer than 80 characters at word boundaries\n"
    "  --strict          refuse typographic characters instead of replacing them\n"
    "  --check           say what a viewer of TEXT would carry, and write nothing\n"
    "  --extract         write the document of VIEWER to standard output as UTF-8\n"
    "  --pictures        write VIEWER's pictures and farewell into DIR as menu.txt,\n"
    "                    closing.txt and farewell.txt, sources to edit and give back\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 done, 1 a document, picture or viewer that cannot be used, 2 wrong usage.\n";

enum class Mode { pack, check, extract, pictures };

struct Arguments {
    Mode mode = Mode::pack;
    std::string input, output, base, directory;
    std::string menu, closing;
    std::optional<std::string> farewell;
    ConvertOptions options;
};

[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "docpack: " << message << "; see docpack --help\n";
    std::exit(2);
}

Arguments parseArguments(int argc, char** argv) {
    Arguments args;
    bool modeGiven = false;
    const auto setMode = [&](Mode mode) {
        if (modeGiven) usageError("--check, --extract and --pictures go alone");
        args.mode = mode;
        modeGiven = true;
    };
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            std::exit(0);
        } else if (arg == "--version") {
            std::cout << "docpack " DOCVIEWER_VERSION "\n";
            std::exit(0);
        } else if (arg == "-o") {
            args.output = value();
        } else if (arg == "--base") {
            args.base = value();
        } else if (arg == "--menu") {
            args.menu = value();
        } else if (arg == "--closing") {
            args.closing = value();
        } else if (arg == "--farewell") {
            args.farewell = value();
        } else if (arg == "--cp437") {
            args.options.cp437 = true;
        } else if (arg == "--wrap") {
            args.options.wrap = true;
        } else if (arg == "--strict") {
            args.options.strict = true;
        } else if (arg == "--check") {
            setMode(Mode::check);
        } else if (arg == "--extract") {
            setMode(Mode::extract);
        } else if (arg == "--pictures") {
            setMode(Mode::pictures);
        } else if (arg.size() > 1 && arg[0] == '-') {  // "-" alone is standard input
            usageError("unknown option " + arg);
        } else {
            names.push_back(arg);
        }
    }
    const size_t wanted = args.mode == Mode::pictures ? 2 : 1;
    if (names.size() < wanted)
        usageError(args.mode == Mode::pack || args.mode == Mode::check ? "no text file"
                   : args.mode == Mode::extract                        ? "no viewer to read"
                                                : "--pictures needs VIEWER DIR");
    if (names.size() > wanted)
        usageError("more than one " + std::string(wanted == 2 ? "viewer" : "input file"));
    args.input = names[0];
    if (wanted == 2) args.directory = names[1];
    const bool withText = args.mode == Mode::pack || args.mode == Mode::check;
    if (args.mode == Mode::pack && args.output.empty()) usageError("no output file (-o)");
    if (args.mode != Mode::pack && (!args.output.empty() || !args.base.empty()))
        usageError("-o and --base go with making a viewer");
    if (!withText && (args.options.cp437 || args.options.wrap || args.options.strict))
        usageError("--cp437, --wrap and --strict go with a text");
    if (!withText && (!args.menu.empty() || !args.closing.empty() || args.farewell))
        usageError("--menu, --closing and --farewell go with a text");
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

// A small source file (a picture), read whole.
std::string readSource(const std::string& path) {
    constexpr size_t largestSource = 1 << 20;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(systemError(path));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(systemError(path));
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > largestSource) fail(path + ": larger than any picture source");
    }
    close(fd);
    return text;
}

std::string shownName(const std::string& path) {
    return path == "-" ? "<stdin>" : path;
}

// Says what stood in for what, and every problem (the first of them) as a compiler would.
void tell(const std::string& file, const ConvertedDocument& document) {
    for (const Replacement& replacement : document.replacements) {
        std::string glyph, by;
        appendUtf8(glyph, static_cast<char32_t>(replacement.ch));
        for (const char byte : replacement.by) by += glyphUtf8(static_cast<uint8_t>(byte));
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(replacement.ch));
        std::cerr << file << ": replaced " << code << " '" << glyph << "' with '" << by << "', "
                  << replacement.count << (replacement.count == 1 ? " time" : " times") << "\n";
    }
    const auto show = [&file](const DocumentProblem& problem) {
        std::cerr << file << ":" << problem.line << ":" << problem.col << ": " << problem.message
                  << "\n";
    };
    const size_t first = std::min(document.problems.size(), problemsKept);
    for (size_t i = 0; i < first; ++i) show(document.problems[i]);
    if (document.problemCount > document.problems.size())
        std::cerr << file << ": and "
                  << withThousands(document.problemCount - document.problems.size()) << " more\n";
    for (size_t i = first; i < document.problems.size(); ++i) show(document.problems[i]);
}

// The text, converted as it is read: reading stops where a viewer could carry no more.
std::vector<std::string> documentOf(const Arguments& args) {
    const bool standardInput = args.input == "-";
    const int fd = standardInput ? STDIN_FILENO : open(args.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(systemError(args.input));
    TextConverter converter;
    converter.options = args.options;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(systemError(shownName(args.input)));
        if (n == 0 || !feedText(converter, std::string_view(buffer, static_cast<size_t>(n)))) break;
    }
    if (!standardInput) close(fd);
    const ConvertedDocument document = finishText(converter);
    tell(shownName(args.input), document);
    if (document.problemCount > 0) std::exit(1);
    return document.lines;
}

std::vector<uint8_t> packedPicture(const std::string& path, bool isMenu) {
    PictureSource source = parsePictureSource(readSource(path));
    if (source.picture && isMenu) source.problem = menuPictureProblem(source);
    if (!source.picture || !source.problem.empty()) {
        std::cerr << path << ":" << source.line << ":" << source.col << ": " << source.problem
                  << "\n";
        std::exit(1);
    }
    return encodePicture(*source.picture);
}

std::string codedFarewell(const std::string& line) {
    const FarewellSource farewell = parseFarewell(line);
    if (!farewell.problem.empty())
        fail("--farewell: column " + std::to_string(farewell.col) + ": " + farewell.problem);
    return farewell.coded;
}

// What the options give of the pictures and the farewell, checked before anything is read of
// the base; what they do not give stays as the base has it.
struct GivenPictures {
    std::optional<std::vector<uint8_t>> menu, closing;
    std::optional<std::string> farewell;
};

GivenPictures givenPictures(const Arguments& args) {
    GivenPictures given;
    if (!args.menu.empty()) given.menu = packedPicture(args.menu, true);
    if (!args.closing.empty()) given.closing = packedPicture(args.closing, false);
    if (args.farewell) given.farewell = codedFarewell(*args.farewell);
    return given;
}

std::string besideMe(const char* name) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return name;
    return (self.parent_path() / name).string();
}

void writeFile(const std::string& path, const std::string& bytes, mode_t mode) {
    ReplacingFile file;
    if (!beginReplacing(file, path.c_str(), mode)) fail(file.problem);
    writeToFile(file, bytes.data(), bytes.size());
    if (!finishReplacing(file)) fail("cannot write " + path + ": " + std::strerror(errno));
}

// The viewer to write must not be what it is made from, however either is named.
void refuseToOverwrite(const std::string& output, const std::string& source, const char* what) {
    struct stat out {
    }, in{};
    const bool sourceKnown =
        source == "-" ? fstat(STDIN_FILENO, &in) == 0 : stat(source.c_str(), &in) == 0;
    if (stat(output.c_str(), &out) == 0 && sourceKnown && out.st_dev == in.st_dev &&
        out.st_ino == in.st_ino)
        fail(output + " is " + what + " itself: not overwritten");
}

ViewerPictures picturesOf(const std::vector<uint8_t>& image, const std::string& name,
                          size_t* regionOffset = nullptr) {
    const RegionSearch region = findPictureRegion(image);
    if (!region.offset) fail(name + ": " + region.problem);
    const std::optional<ViewerPictures> pictures = readPictures(image.data() + *region.offset);
    if (!pictures) fail(name + ": damaged picture region");
    if (regionOffset != nullptr) *regionOffset = *region.offset;
    return *pictures;
}

void describePicture(const char* what, const std::string& source,
                     const std::optional<std::vector<uint8_t>>& packed) {
    std::cout << "  " << what;
    if (packed)
        std::cout << withThousands(packed->size()) << " bytes, from " << source << "\n";
    else
        std::cout << "as the base viewer has it\n";
}

void check(const Arguments& args) {
    const GivenPictures given = givenPictures(args);
    const std::vector<std::string> lines = documentOf(args);
    size_t empty = 0, longest = 0, longestAt = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        empty += lines[i].empty();
        if (lines[i].size() > longest) longest = lines[i].size(), longestAt = i + 1;
    }
    const size_t bytes = blobSize(lines);
    std::cout << shownName(args.input) << ":\n"
              << "  lines         " << withThousands(lines.size()) << "\n"
              << "  empty lines   " << withThousands(empty) << "\n"
              << "  longest line  " << longest << " characters";
    if (longestAt > 0) std::cout << " (line " << longestAt << ")";
    std::cout << "\n"
              << "  blob          " << withThousands(bytes) << " bytes\n"
              << "  room left     " << withThousands(maxBlobSize - bytes) << " of "
              << withThousands(maxBlobSize) << " bytes\n";
    describePicture("menu picture  ", args.menu, given.menu);
    describePicture("closing       ", args.closing, given.closing);
    std::cout << "  farewell      ";
    if (given.farewell)
        std::cout << "\"" << farewellText(*given.farewell) << "\"\n";
    else
        std::cout << "as the base viewer has it\n";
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

void writePictures(const Arguments& args) {
    const ViewerPictures pictures = picturesOf(readViewer(args.input), args.input);
    std::error_code error;
    std::filesystem::create_directories(args.directory, error);
    if (error) fail(args.directory + ": " + error.message());
    const std::string heading =
        "# Three layers of 25 rows, 80 cells each between | marks: the glyphs, then the\n"
        "# foreground (0-F) and the background (0-7) of each cell; \".\" marks a cell the\n"
        "# picture leaves alone. Give it back with docpack --menu or --closing.\n";
    const struct {
        const char* file;
        const std::vector<uint8_t>& packed;
        const char* note;
    } sources[] = {
        {"menu.txt", pictures.menu,
         "# The menu picture. Rows 17 and 18 hold the two choices, columns 27 to 54, in the\n"
         "# colours of a choice that is not selected: the menu paints its selection there.\n"},
        {"closing.txt", pictures.closing, "# The closing picture.\n"},
    };
    for (const auto& source : sources) {
        int blinking = 0;
        const Picture picture = unpackPicture(source.packed, blinking);
        if (blinking > 0)
            std::cerr << "docpack: " << source.file << ": " << blinking
                      << " blinking cells lose their blink: a source has no blink layer\n";
        writeFile(args.directory + "/" + source.file,
                  pictureSourceText(picture, std::string(source.note) + heading), 0666);
    }
    writeFile(args.directory + "/farewell.txt", farewellText(pictures.farewell) + "\n", 0666);
}

void pack(Arguments args) {
    if (args.base.empty()) args.base = besideMe("docviewer");
    refuseToOverwrite(args.output, args.input, "the text");
    refuseToOverwrite(args.output, args.base, "the base viewer");
    const GivenPictures given = givenPictures(args);
    const std::vector<std::string> lines = documentOf(args);
    std::vector<uint8_t> image = readViewer(args.base);
    struct stat baseStat {};
    if (stat(args.base.c_str(), &baseStat) != 0) fail(systemError(args.base));
    const RegionSearch region = findDocumentRegion(image);
    if (!region.offset) fail(args.base + ": " + region.problem);
    stampDocument(image, *region.offset, buildBlob(lines));
    if (given.menu || given.closing || given.farewell) {
        size_t pictureOffset = 0;
        ViewerPictures pictures = picturesOf(image, args.base, &pictureOffset);
        if (given.menu) pictures.menu = *given.menu;
        if (given.closing) pictures.closing = *given.closing;
        if (given.farewell) pictures.farewell = *given.farewell;
        if (!stampPictures(image, pictureOffset, pictures))
            fail("the pictures and the farewell do not fit the viewer's picture region");
    }
    writeFile(args.output, std::string(image.begin(), image.end()), baseStat.st_mode & 0777);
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
        case Mode::pictures:
            writePictures(args);
            break;
        case Mode::pack:
            pack(args);
            break;
    }
    return 0;
} catch (const std::exception& error) {
    fail(error.what());
}
