// docpack: makes a viewer that carries a given text, from a built viewer, without a compiler.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
#include "tools/docpack/webpage.h"
#include "tools/imgpack/imageencoder.h"

#if defined(__x86_64__)
#define NATIVE_TARGET "linux-x86_64"
#elif defined(__aarch64__)
#define NATIVE_TARGET "linux-arm64"
#else
#define NATIVE_TARGET ""
#endif

namespace {

const char usage[] =
    "usage: docpack [OPTIONS] TEXT -o VIEWER [--target TARGET | --base BASE]\n"
    "       docpack --check [OPTIONS] TEXT\n"
    "       docpack --extract VIEWER\n"
    "       docpack --pictures VIEWER DIR\n"
    "\n"
    "Makes VIEWER, a copy of the viewer BASE that carries the document TEXT (- for standard\n"
    "input). BASE is any built viewer, whatever it carries; it defaults to the base viewer\n"
    "of the TARGET. What BASE shows besides the text (the menu picture, the closing picture,\n"
    "the farewell line) stays unless an option gives another.\n"
    "\n"
    "  -o FILE           the viewer to write (written whole or not at all)\n"
    "  --target TARGET   the machine the viewer is for: linux-x86_64, linux-arm64, windows\n"
    "                    or web; by default windows for -o NAME.exe, web for NAME.html,\n"
    "                    else this machine (" NATIVE_TARGET
    ")\n"
    "  --base FILE       the viewer to copy, instead of the TARGET's (which it must be for,\n"
    "                    when a TARGET is given or named by -o)\n"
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
    "The base of a TARGET: for this machine the docviewer beside docpack; for another, the\n"
    "docviewer (.exe for windows, .html for web) in ../lib/docviewer/TARGET/ beside docpack as\n"
    "installed, or in the build tree's build-arm64/, build-windows/ or build-web/. A base that\n"
    "is not for the TARGET asked for is refused.\n"
    "\n"
    "Exit status: 0 done, 1 a document, picture or viewer that cannot be used, 2 wrong usage.\n";

enum class Mode { pack, check, extract, pictures };

// The machines a viewer can be made for, and where their bases are found.
struct Target {
    std::string_view name;
    const char* file;      // the base's name
    const char* buildDir;  // the build tree's folder that holds it
};
constexpr Target targets[] = {
    {"linux-x86_64", "docviewer", "build"},
    {"linux-arm64", "docviewer", "build-arm64"},
    {"windows", "docviewer.exe", "build-windows"},
    {"web", "docviewer.html", "build-web"},
};

const Target* targetNamed(std::string_view name) {
    for (const Target& target : targets)
        if (target.name == name) return &target;
    return nullptr;
}

struct Arguments {
    Mode mode = Mode::pack;
    std::string input, output, base, directory, target;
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
        } else if (arg == "--target") {
            args.target = value();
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
    if (args.mode != Mode::pack &&
        (!args.output.empty() || !args.base.empty() || !args.target.empty()))
        usageError("-o, --base and --target go with making a viewer");
    if (!args.target.empty() && targetNamed(args.target) == nullptr)
        usageError("no target " + args.target + " (linux-x86_64, linux-arm64, windows, web)");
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

// A viewer's file, read whole: a regular file of a size that a viewer can have.
std::vector<uint8_t> readViewerFile(const std::string& path) {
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

bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What a file is, as far as a base goes: the target it is a viewer for, or what else.
std::string kindOf(const std::vector<uint8_t>& image, std::string& target) {
    target.clear();
    const auto at = [&image](size_t i) { return i < image.size() ? image[i] : 0; };
    if (at(0) == 0x7F && at(1) == 'E' && at(2) == 'L' && at(3) == 'F') {
        const int machine = at(18) | at(19) << 8;
        if (machine == 62) target = "linux-x86_64";
        if (machine == 183) target = "linux-arm64";
        return target.empty()
                   ? "a program for another machine (ELF machine " + std::to_string(machine) + ")"
                   : "a viewer for " + target;
    }
    if (at(0) == 'M' && at(1) == 'Z') return target = "windows", "a Windows program";
    std::string start(image.begin(),
                      image.begin() + static_cast<ptrdiff_t>(std::min<size_t>(image.size(), 64)));
    for (char& ch : start) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (start.find("<!doctype html") != std::string::npos ||
        start.find("<html") != std::string::npos)
        return target = "web", "a web page";
    return "no program docpack knows";
}

// A viewer as docpack reads it: the bytes its regions are in, which for a web page are its
// program's memory.
struct Viewer {
    std::vector<uint8_t> image;
    std::optional<WebViewer> web;
};

// The viewer in path, which must be one for the target expected, where one is.
Viewer readViewer(const std::string& path, const Target* expected = nullptr) {
    Viewer viewer;
    viewer.image = readViewerFile(path);
    std::string target;
    const std::string kind = kindOf(viewer.image, target);
    if (expected != nullptr && target != expected->name)
        fail(path + " is " + kind + ", not a viewer for " + std::string(expected->name));
    if (target == "web") {
        std::string problem;
        viewer.web =
            readWebViewer(std::string_view(reinterpret_cast<const char*>(viewer.image.data()),
                                           viewer.image.size()),
                          problem);
        if (!viewer.web) fail(path + ": " + problem);
        viewer.image = std::move(viewer.web->memory);
    }
    return viewer;
}

// The viewer's file again, with its image as stamped; a page takes the document's first line
// of text as its title.
std::string viewerFile(Viewer& viewer, const std::vector<std::string>& lines) {
    if (!viewer.web) return std::string(viewer.image.begin(), viewer.image.end());
    std::string title;
    for (const std::string& line : lines) {
        for (const char byte : line) title += glyphUtf8(static_cast<uint8_t>(byte));
        const size_t first = title.find_first_not_of(' ');
        if (first != std::string::npos) {
            title = title.substr(first, title.find_last_not_of(' ') - first + 1);
            break;
        }
        title.clear();
    }
    viewer.web->memory = std::move(viewer.image);
    return webViewerPage(*viewer.web, title.empty() ? "docviewer" : title);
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
    const std::vector<uint8_t> image = readViewer(args.input).image;
    const RegionSearch region = findDocumentRegion(image);
    if (!region.offset) fail(args.input + ": " + region.problem);
    const ReadDocument document = readBlob(image.data() + *region.offset, documentRegionSize);
    if (!document.lines) fail(args.input + ": " + document.problem);
    std::cout << linesAsUtf8(*document.lines);
    std::cout.flush();
    if (!std::cout) fail("cannot write the document to standard output");
}

void writePictures(const Arguments& args) {
    const ViewerPictures pictures = picturesOf(readViewer(args.input).image, args.input);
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

// The base that a target's viewer is made from, where docpack and the build put them.
std::string baseFor(const Target& target) {
    const std::filesystem::path here = std::filesystem::path(besideMe("docpack")).parent_path();
    std::vector<std::filesystem::path> places;
    if (target.name == NATIVE_TARGET) places.push_back(here / target.file);
    places.push_back(here / ".." / "lib" / "docviewer" / target.name / target.file);
    places.push_back(here / ".." / target.buildDir / target.file);
    for (const std::filesystem::path& place : places) {
        std::error_code error;
        if (std::filesystem::is_regular_file(place, error))
            return place.lexically_normal().string();
    }
    std::string looked;
    for (const std::filesystem::path& place : places)
        looked += (looked.empty() ? "" : ", ") + place.lexically_normal().string();
    fail("no base viewer for " + std::string(target.name) + " (looked for " + looked +
         "); give one with --base");
}

void pack(Arguments args) {
    // The target asked for, by name or by the output's; a --base alone is taken as it is.
    if (args.target.empty())
        args.target = endsWith(args.output, ".exe")    ? "windows"
                      : endsWith(args.output, ".html") ? "web"
                      : args.base.empty()              ? NATIVE_TARGET
                                                       : "";
    const Target* target = targetNamed(args.target);
    if (args.base.empty()) {
        if (target == nullptr) fail("no viewer is built for this machine; give a base with --base");
        args.base = baseFor(*target);
    }
    refuseToOverwrite(args.output, args.input, "the text");
    refuseToOverwrite(args.output, args.base, "the base viewer");
    const GivenPictures given = givenPictures(args);
    const std::vector<std::string> lines = documentOf(args);
    Viewer base = readViewer(args.base, target);
    std::vector<uint8_t>& image = base.image;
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
    writeFile(args.output, viewerFile(base, lines), baseStat.st_mode & 0777);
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
