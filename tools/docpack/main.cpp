// docpack: makes a viewer that carries a given text, from a built viewer, without a compiler.
// This is its command line: what it reads, what it writes, and how it says what went wrong;
// what it makes is the packing's (tools/docpack/packing.h).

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

#include "data/codepages.h"
#include "data/documentregion.h"
#include "data/menulayout.h"
#include "platform/files.h"
#include "platform/posixio.h"
#include "tools/docpack/archives.h"
#include "tools/docpack/codepagechoice.h"
#include "tools/docpack/hostfiles.h"
#include "tools/docpack/options.h"
#include "tools/docpack/packing.h"
#include "tools/docpack/report.h"
#include "tools/docpack/targets.h"
#include "tools/docpack/titlepage.h"
#include "tools/imgpack/imageencoder.h"

namespace {

// What may be read whole: a viewer is a few megabytes, a picture source a few hundred kB.
constexpr size_t largestViewer = 64 << 20, largestSource = 1 << 20;
// How far a text too large for its viewers is read on, only to say how large it is.
constexpr size_t largestTextCounted = 64 << 20;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "docpack: " << message << "\n";
    std::exit(1);
}

std::string systemError(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

std::string shownName(const std::string& path) {
    return path == "-" ? "<stdin>" : path;
}

// Standard output, finished: what could not be written there is a failure like any other.
void finishOutput() {
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0) fail("cannot write to standard output");
}

// A file of a known size is read straight into room made for it (a base is megabytes), and
// one that grows meanwhile, or a pipe, into room that doubles.
std::vector<uint8_t> readAll(int fd, const std::string& path, size_t limit, const char* what,
                             size_t expected = 0) {
    std::vector<uint8_t> bytes(std::min(expected, limit) + 1);
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(std::max<size_t>(2 * bytes.size(), 65536));
        const long n = readSome(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) fail(systemError(shownName(path)));
        if (n == 0) break;
        filled += static_cast<size_t>(n);
        if (filled > limit) fail(shownName(path) + ": larger than any " + what);
    }
    bytes.resize(filled);
    return bytes;
}

// A file read whole: a regular file (a FIFO or a device would keep docpack waiting), or
// standard input where allowStandardInput says so.
std::vector<uint8_t> readWhole(const std::string& path, size_t limit, const char* what,
                               bool allowStandardInput = false) {
    if (path == "-" && allowStandardInput) return readAll(standardInput, path, limit, what);
    const OpenedFile file = openForReading(path, true);
    if (file.error != 0) fail(path + ": " + std::strerror(file.error));
    if (file.kind == FileKind::directory) fail(path + ": " + std::strerror(EISDIR));
    if (file.fd < 0) fail(path + " is not a regular file");
    if (file.size > limit) fail(path + ": larger than any " + what);
    std::vector<uint8_t> bytes = readAll(file.fd, path, limit, what, file.size);
    closeFile(file.fd);
    return bytes;
}

std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The viewer in path, which must be one for the target expected, where one is.
ViewerImage readViewer(const std::string& path, const Target* expected = nullptr,
                       bool allowStandardInput = false) {
    std::vector<uint8_t> file = readWhole(path, largestViewer, "viewer", allowStandardInput);
    const std::optional<ImageFormat> format = formatOf(file);
    if (expected != nullptr && format && *format != expected->format)
        fail(shownName(path) + " is " + std::string(formatKind(*format)) + ", not a viewer for " +
             std::string(expected->name));
    std::string problem;
    std::optional<ViewerImage> viewer = openViewer(std::move(file), problem);
    if (!viewer) fail(shownName(path) + " is " + problem);
    if (expected != nullptr && viewer->target != expected)
        fail(shownName(path) + " is a viewer for " + std::string(viewer->target->name) +
             ", not for " + std::string(expected->name));
    return *viewer;
}

// A viewer, or another program, given as the text is said to be one instead of read as a text
// of control characters.
void refuseProgram(const std::string& path, const std::string& bytes) {
    const std::vector<uint8_t> start(
        bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min<size_t>(bytes.size(), 64)));
    const std::optional<ImageFormat> format = formatOf(start);
    if (!format) return;
    std::string problem;
    if (openViewer(std::vector<uint8_t>(bytes.begin(), bytes.end()), problem))
        fail(shownName(path) + " is a viewer, not a text: docpack --extract " + path +
             " writes the text it carries");
    if (*format != ImageFormat::webPage)
        fail(shownName(path) + " is " + std::string(formatKind(*format)) + ", not a text");
}

// The text as read: whole, unless it is larger than a text is counted, past which only its
// being larger is known.
struct ReadText {
    std::string bytes;
    bool endUnknown = false;
};

ReadText textOf(const Arguments& args) {
    const bool fromStandardInput = args.input == "-";
    const OpenedFile file =
        fromStandardInput ? OpenedFile{standardInput} : openForReading(args.input, false);
    if (file.error != 0) fail(args.input + ": " + std::strerror(file.error));
    if (file.kind == FileKind::directory) fail(args.input + ": " + std::strerror(EISDIR));
    ReadText text;
    char buffer[65536];
    for (;;) {
        const long n = readSome(file.fd, buffer, sizeof buffer);
        if (n < 0) fail(systemError(shownName(args.input)));
        if (n == 0) break;
        text.bytes.append(buffer, static_cast<size_t>(n));
        if (text.bytes.size() >= largestTextCounted) {
            text.endUnknown = true;
            break;
        }
    }
    closeFile(file.fd);
    refuseProgram(args.input, text.bytes);
    return text;
}

// The text converted: the conversion stops where the viewers could carry no more, and what
// it read on only counts how large the text is.
ConvertedDocument documentOf(const Arguments& args, const ReadText& text, CodePage page) {
    TextConverter converter;
    converter.options = args.options;
    converter.options.codePage = page;
    feedText(converter, text.bytes);
    converter.endUnknown = text.endUnknown && converter.stopped;
    ConvertedDocument document = finishText(converter);
    const std::string name = shownName(args.input);
    std::cerr << replacementReport(name, document) << problemReport(name, document);
    if (document.problemCount > 0) std::exit(1);
    return document;
}

// A picture as the author gave it: a source, or an art file read into cells.
struct GivenPicture {
    std::string path;
    int firstRow = 0;  // PICTURE:ROW; 0 where none is given
    ArtFormat format = ArtFormat::source;
    std::string source;
    ArtImage art;
};

GivenPicture givenPicture(const std::string& path, int firstRow) {
    GivenPicture given;
    given.path = path;
    given.firstRow = firstRow;
    if (path.empty()) return given;
    const std::string bytes = asText(readWhole(path, largestSource, "picture"));
    given.format = artFormatOf(bytes, path);
    if (given.format == ArtFormat::source)
        given.source = bytes;
    else
        given.art = readArt(bytes, given.format);
    if (firstRow > 0 && given.format == ArtFormat::source)
        fail(path + ": a picture source has 25 rows; :" + std::to_string(firstRow) +
             " goes with an art file");
    return given;
}

// Everything a viewer is to carry, as the author gave it: what the code page is chosen by.
struct AuthorsWork {
    ReadText text;
    GivenPicture menu, closing;
    std::string words;  // the viewer's words, a source
};

AuthorsWork authorsWorkOf(const Arguments& args) {
    AuthorsWork work{textOf(args), givenPicture(args.menu, args.menuRow),
                     givenPicture(args.closing, args.closingRow), ""};
    if (!args.wordsFrom.empty())
        work.words = asText(readWhole(args.wordsFrom, largestSource, "words source"));
    return work;
}

// A source's characters, its comment lines left out.
void countSourceCharacters(CharacterCensus& census, std::string_view source) {
    for (size_t start = 0; start < source.size();) {
        const size_t end = std::min(source.find('\n', start), source.size());
        if (source[start] != '#') countCharacters(census, source.substr(start, end - start));
        start = end + 1;
    }
}

void countPictureCharacters(CharacterCensus& census, const GivenPicture& picture) {
    if (picture.format == ArtFormat::source) return countSourceCharacters(census, picture.source);
    std::string glyphs;
    for (const ArtCell& cell : picture.art.cells) glyphs += static_cast<char>(cell.ch);
    countCharacters(census, utf8Of(picture.art.page, glyphs));
}

// The page given, or the one that carries the work with the fewest stand-ins; said on the
// report where it is not the PC's own.
CodePageChoice codePageFor(const Arguments& args, const AuthorsWork& work) {
    CharacterCensus census;
    if (args.options.cp437)
        countCp437Characters(census, work.text.bytes);
    else
        countCharacters(census, work.text.bytes);
    for (const std::optional<std::string>* field : {&args.title, &args.author, &args.farewell})
        if (*field) countCharacters(census, **field);
    countPictureCharacters(census, work.menu);
    countPictureCharacters(census, work.closing);
    countSourceCharacters(census, work.words);  // its comments begin with # too
    CodePageChoice choice = chooseCodePage(census);
    if (args.codePage) choice.page = *args.codePage;
    return choice;
}

std::string choiceText(const Arguments& args, const CodePageChoice& choice) {
    if (!args.codePage) return choiceReport(choice);
    return "code page " + std::to_string(static_cast<int>(choice.page)) + " (" +
           std::string(codePageRegion(choice.page)) + "), as --codepage gives it";
}

// Whether an art file's menu shows anything where the menu draws its choices.
bool showsUnderTheChoices(const Picture& picture) {
    for (int row = menuBar.firstRow; row < menuBar.firstRow + menuBar.choices; ++row)
        for (int col = menuBar.firstCol; col <= menuBar.lastCol; ++col) {
            const PictureCell& cell = picture[static_cast<size_t>((row - 1) * 80 + col - 1)];
            if (cell.attribute >= 0 && (!isBlankGlyph(cell.ch) || (cell.attribute >> 4 & 7) != 0))
                return true;
        }
    return false;
}

Picture authorsPicture(const GivenPicture& given, bool isMenu, CodePage page, bool strict) {
    if (given.format != ArtFormat::source) {
        const TakenArt taken = pictureOfArt(given.art, given.firstRow, strict, page);
        if (!taken.picture) fail(given.path + ": " + taken.problem);
        for (const std::string& note : taken.notes)
            std::cerr << "docpack: " << given.path << ": " << note << "\n";
        std::cerr << replacementLines(given.path, taken.replacements, page);
        if (isMenu && showsUnderTheChoices(*taken.picture))
            std::cerr << "docpack: " << given.path
                      << ": the menu's two choices are drawn over its columns 27 to 54 of rows "
                         "17 and 18\n";
        return *taken.picture;
    }
    PictureSource source = parsePictureSource(given.source, page);
    if (source.picture && isMenu) source.problem = menuPictureProblem(source);
    if (!source.picture || !source.problem.empty()) {
        std::cerr << given.path << ":" << source.line << ":" << source.col << ": " << source.problem
                  << "\n";
        std::exit(1);
    }
    std::cerr << replacementLines(given.path, source.replacements, page);
    return *source.picture;
}

Authoring authoringOf(const Arguments& args, const AuthorsWork& work, CodePage page) {
    Authoring authoring;
    authoring.title = args.title;
    authoring.author = args.author;
    authoring.farewell = args.farewell;
    authoring.language = args.language;
    authoring.exportsUtf8 = args.exportsUtf8;
    authoring.exportName = args.exportName;
    authoring.wordsFile = args.wordsFrom;
    if (!args.wordsFrom.empty()) {
        authoring.words = parseWords(work.words);
        if (!authoring.words->problem.empty()) {
            std::cerr << args.wordsFrom << ":" << authoring.words->line << ":"
                      << authoring.words->col << ": " << authoring.words->problem << "\n";
            std::exit(1);
        }
    }
    const bool strict = args.options.strict;
    if (!args.menu.empty()) authoring.menu = authorsPicture(work.menu, true, page, strict);
    authoring.menuGetsChoices = work.menu.format != ArtFormat::source;
    if (!args.closing.empty())
        authoring.closing = authorsPicture(work.closing, false, page, strict);
    return authoring;
}

// A name to call a text by when it says nothing of itself: its file's, else the viewer's.
std::string fallbackTitle(const Arguments& args) {
    const std::string& named = args.input != "-" ? args.input : args.output;
    const std::string stem = utf8Of(pathOf(named).stem());
    return stem.empty() || stem == "-" ? "Untitled" : stem;
}

// The base that a target's viewer is made from, where docpack and the build put them: in a
// folder of the target's beside docpack (as the Windows zip has them), in the package's folder
// for it, the release base of docpack's own build tree and of the target's, and beside docpack
// where its name is this target's alone (this machine's viewer, docviewer.exe, docviewer.html).
// A build tree's own docviewer beside its docpack carries debugging information and the
// build's paths: the release base made from it comes first.
std::string baseFor(const Target& target) {
    const std::filesystem::path here = programFile().parent_path();
    const std::filesystem::path file = pathOf(std::string(target.baseFile));
    const std::filesystem::path name = pathOf(std::string(target.name));
    const bool native = &target == nativeTarget();
    std::vector<std::filesystem::path> places;
    places.push_back(here / name / file);
    places.push_back(here / ".." / "lib" / "docviewer" / name / file);
    if (native) places.push_back(here / "package" / file);
    places.push_back(here / ".." / pathOf(std::string(target.buildDir)) / file);
    if (native || !target.suffix.empty()) places.push_back(here / file);
    for (const std::filesystem::path& place : places) {
        std::error_code error;
        if (std::filesystem::is_regular_file(place, error)) return utf8Of(place.lexically_normal());
    }
    std::string looked;
    for (const std::filesystem::path& place : places)
        looked += (looked.empty() ? "" : ", ") + utf8Of(place.lexically_normal());
    fail("no base viewer for " + std::string(target.name) + " (looked for " + looked + "); " +
         std::string(target.madeBy) + ", or give one with --base");
}

// The target asked for: by --target, by the viewer's name, or by the base given; a --target
// the name disagrees with is refused, naming both.
const Target* chosenTarget(const Arguments& args) {
    const Target* named = targetNamed(args.target);
    const Target* bySuffix = args.output == "-" ? nullptr : targetBySuffix(args.output);
    const ArchiveKind archive = archiveKindOf(args.output);
    // A zip holds Windows programs, or the web pages of a split text.
    const bool zippedPages =
        archive == ArchiveKind::zip && named != nullptr && named->format == ImageFormat::webPage;
    if (named != nullptr && !zippedPages &&
        named->format != (bySuffix ? bySuffix->format : ImageFormat::elf))
        fail("--target " + args.target + " makes " + std::string(named->kind) + ", but " +
             args.output +
             (archive == ArchiveKind::zip     ? " names a zip of Windows programs or web pages"
              : archive == ArchiveKind::tarGz ? " names a gzip tar of a Linux program"
              : bySuffix                      ? " names " + std::string(bySuffix->kind)
                         : " has no " + std::string(named->suffix) + " at its end") +
             "; name it for one of them, or leave --target out");
    if (named != nullptr) return named;
    if (bySuffix != nullptr) return bySuffix;
    // A gzip tar is how Linux programs travel, wherever docpack runs: this machine's where it
    // is one, else the PC's.
    const Target* native = nativeTarget();
    if (archive == ArchiveKind::tarGz && (native == nullptr || native->format != ImageFormat::elf))
        return targetNamed("linux-x86_64");
    return args.base.empty() ? native : nullptr;
}

// A viewer named as a document (notes.pdf) would be opened as one, and fail; one named as an
// archive docpack does not make (book.tar, book.gz), a picture (art.ans) or a script (x.sh)
// would be taken for one. Each is refused, with the name that makes what was meant.
void refuseDocumentName(const std::string& output) {
    if (output == "-") return;
    const auto lowered = [](std::string text) {
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return text;
    };
    const std::string suffix = utf8Of(pathOf(output).extension()), lower = lowered(suffix);
    const std::string stem = output.substr(0, output.size() - suffix.size());
    constexpr std::string_view documents[] = {".pdf",  ".txt", ".md",  ".doc",
                                              ".docx", ".odt", ".rtf", ".epub"};
    constexpr std::string_view pictures[] = {".ans", ".bin", ".xb"};
    const auto among = [&lower](const auto& suffixes) {
        return std::find(std::begin(suffixes), std::end(suffixes), lower) != std::end(suffixes);
    };
    const std::string viewers =
        "docpack writes a viewer: NAME (a Linux program), NAME.exe (a Windows program) or "
        "NAME.html (a web page)";
    if (among(documents)) fail(output + " names a document (" + suffix + "); " + viewers);
    if (among(pictures))
        fail(output + " names a picture (" + suffix + "); " + viewers +
             ", and docpack --pictures --format=" + lower.substr(1) +
             " VIEWER FOLDER writes a viewer's pictures");
    const bool tarGz = lower == ".gz" && lowered(utf8Of(pathOf(stem).extension())) == ".tar";
    if (lower == ".tar" || (lower == ".gz" && !tarGz))
        fail(output + " names an archive docpack does not make (" + suffix + "); " + stem +
             ".tar.gz is a gzip tar of the Linux viewer, " + stem +
             ".zip a zip of the Windows "
             "one");
    if (lower == ".sh")
        fail(output + " names a shell script; the Linux viewer is a program of its own: " + stem +
             " (or " + stem + ".tar.gz to hand it on)");
}

// The viewer's name as it is to be written: one without a suffix for a Windows program
// (docpack.exe's own machine) gets its .exe, which Windows needs to run it.
Arguments withViewerName(Arguments args) {
    if (args.output == "-") return args;
    const Target* target = chosenTarget(args);
    if (target != nullptr && target->format == ImageFormat::pe && args.target.empty() &&
        pathOf(args.output).extension().empty()) {
        args.output += ".exe";
        std::cerr << "docpack: writing " << args.output << ": a Windows program needs .exe\n";
    }
    return args;
}

// The inputs that -o must not overwrite, however either is named.
struct Inputs {
    std::vector<std::pair<std::string, std::string>> files;  // path, what it is
    void refuseAsOutput(const std::string& output) const {
        if (output == "-") return;
        for (const auto& [path, what] : files) {
            if (sameFile(path, output))
                fail(std::string(output).append(" is ").append(what).append(
                    " itself: not overwritten"));
        }
    }
};

// The viewers (or an archive of them) written to standard output, or to files put in place
// whole, all of them or none: each is written and completed beside its place before the first
// is put in place, so that a file that cannot be written leaves every old one as it was. A
// viewer is readable and executable by whoever may read it. bytesOf makes the i-th file's
// bytes, one at a time.
template <typename BytesOf>
void writeViewers(const std::vector<std::string>& paths, BytesOf bytesOf, unsigned newMode,
                  bool runnable = true) {
    if (paths.size() == 1 && paths.front() == "-") {
        if (standardOutputIsTerminal())
            fail("standard output is a terminal: a viewer is no text to show there");
        const std::vector<uint8_t> bytes = bytesOf(0);
        if (!writeAll(standardOutput, bytes.data(), bytes.size()))
            fail("cannot write to standard output");
        return;
    }
    std::vector<ReplacingFile> files(paths.size());
    const auto giveUp = [&](const std::string& why) {
        for (ReplacingFile& file : files) abandonReplacing(file);
        fail(why);
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        if (const std::string unsafe = unsafeLinkOnTheWay(paths[i]); !unsafe.empty())
            giveUp(unsafe);
        if (!beginReplacing(files[i], paths[i].c_str(), newMode)) {
            const std::string problem = files[i].problem;
            files[i] = ReplacingFile{};
            giveUp(problem);
        }
        if (runnable) makeRunnable(files[i].fd);
        const std::vector<uint8_t> bytes = bytesOf(i);
        writeToFile(files[i], reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!completeReplacing(files[i])) {
            const std::string why = std::strerror(errno);
            files[i] = ReplacingFile{};
            giveUp("cannot write " + paths[i] + ": " + why);
        }
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        if (putInPlace(files[i])) {
            files[i] = ReplacingFile{};
            continue;
        }
        const std::string why = std::strerror(errno);
        files[i] = ReplacingFile{};
        giveUp("cannot put " + paths[i] + " in place: " + why);
    }
}

void pack(const Arguments& args) {
    const Target* target = chosenTarget(args);
    if (args.base.empty() && target == nullptr)
        fail("no viewer is built for this machine; give a base with --base");
    const std::string base = args.base.empty() ? baseFor(*target) : args.base;
    Inputs inputs{{{args.input, "the text"}, {base, "the base viewer"}}};
    if (const std::filesystem::path self = programFile(); !self.empty())
        inputs.files.push_back({utf8Of(self), "docpack"});
    if (!args.menu.empty()) inputs.files.push_back({args.menu, "the menu picture"});
    if (!args.wordsFrom.empty()) inputs.files.push_back({args.wordsFrom, "the words source"});
    if (!args.closing.empty()) inputs.files.push_back({args.closing, "the closing picture"});
    inputs.refuseAsOutput(args.output);
    refuseDocumentName(args.output);
    const AuthorsWork work = authorsWorkOf(args);
    const CodePageChoice choice = codePageFor(args, work);
    const Authoring authoring = authoringOf(args, work, choice.page);
    const ConvertedDocument text = documentOf(args, work.text, choice.page);
    const ViewerImage viewer = readViewer(base, target);
    if (carriesSignature(viewer))
        fail(shownName(base) +
             " is signed, and stamping the text into it would break its signature; give the "
             "unsigned base, and sign the viewer docpack makes");
    // An archive holds the viewers under its own name less its suffix, with their own (.exe,
    // .html): book.tar.gz holds book, or book-1, book-2, ... for the parts of a split.
    const ArchiveKind archive = archiveKindOf(args.output);
    std::string viewerName = args.output;
    if (archive != ArchiveKind::none) {
        viewerName = utf8Of(pathOf(withoutArchiveSuffix(args.output)).filename());
        // book.zip and book.exe.zip both hold book.exe, book.html.zip book.html.
        if (archive == ArchiveKind::zip && targetBySuffix(viewerName) != target)
            viewerName += std::string(target->suffix);
    }
    // A part names the next as its reader finds it: beside it, without the folders.
    const std::string readersName = args.output == "-" ? "" : utf8Of(pathOf(viewerName).filename());
    std::string problem, told;
    const auto plans = planViewers(text, authoring, fallbackTitle(args), args.options.split,
                                   readersName, problem, told);
    if (!plans) fail(problem);
    std::cerr << told;
    if (!args.title && text.titleSkippedLines)
        std::cerr << "docpack: " << shownName(args.input) << ": titled by its line "
                  << text.titleLineNumber << ", \"" << titleOf({text.firstLineAsWritten})
                  << "\" (--title gives another)\n";
    if (choice.page != CodePage::cp437)
        std::cerr << "docpack: " << shownName(args.input) << ": " << choiceText(args, choice)
                  << "\n";
    if (args.part > 0 && static_cast<size_t>(args.part) > plans->size())
        fail("--part=" + std::to_string(args.part) + ": the text makes " +
             withThousands(plans->size()) + (plans->size() == 1 ? " viewer" : " viewers"));
    // The parts to write: all, or the one --part names.
    const size_t first = args.part > 0 ? static_cast<size_t>(args.part - 1) : 0;
    const size_t end = args.part > 0 ? first + 1 : plans->size();
    std::vector<std::string> names;
    // A text that fits one viewer is one viewer, under its own name, --split or not.
    for (size_t i = first; i < end; ++i)
        names.push_back(plans->size() == 1 ? viewerName : partName(viewerName, i + 1));
    if (plans->size() > 1 && args.output == "-")
        fail("--split writes files: -o - gives it no names to write them under");
    // One part's archive is named as the part: book-2.tar.gz holds book-2.
    std::string archiveName = args.output;
    if (archive != ArchiveKind::none && args.part > 0 && plans->size() > 1) {
        const std::string stem = withoutArchiveSuffix(args.output);
        archiveName = partName(stem, first + 1) + args.output.substr(stem.size());
        inputs.refuseAsOutput(archiveName);
    }
    if (archive == ArchiveKind::none) {
        for (const std::string& name : names) inputs.refuseAsOutput(name);
        writeViewers(
            names, [&](size_t i) { return stampViewer(viewer, (*plans)[first + i]); },
            modeOf(base));
    } else {
        std::vector<ArchiveMember> members;
        for (size_t i = first; i < end; ++i)
            members.push_back({names[i - first], stampViewer(viewer, (*plans)[i]), true});
        writeViewers(
            {archiveName},
            [&](size_t) {
                return archive == ArchiveKind::zip ? zipOf(members, archiveTime)
                                                   : gzipTarOf(members, archiveTime);
            },
            0666, false);
    }
    const std::string in = archive == ArchiveKind::none ? "" : " in " + archiveName;
    if (args.part > 0 && plans->size() > 1)
        std::cerr << "docpack: part " << args.part << " of " << withThousands(plans->size()) << ": "
                  << names.front() << in << "\n";
    else if (args.options.split && names.size() == 1)
        std::cerr << "docpack: the text fits one viewer: " << names.front() << in << "\n";
    else if (args.options.split)
        std::cerr << "docpack: " << withThousands(names.size()) << " viewers: " << names.front()
                  << " to " << names.back() << in << "\n";
}

void describePicture(const char* what, const GivenPicture& given,
                     const std::vector<uint8_t>& packed) {
    std::cout << "  " << what;
    if (given.path.empty()) {
        std::cout << "made for the text\n";
        return;
    }
    std::cout << withThousands(packed.size()) << " bytes, from " << given.path;
    if (given.format != ArtFormat::source) {
        const ArtImage& art = given.art;
        std::cout << " (" << artFormatName(given.format) << ", " << art.width << " x "
                  << art.rows();
        if (art.sauce && !art.sauce->title.empty())
            std::cout << ", \"" << utf8Of(art.page, art.sauce->title) << "\"";
        if (art.sauce && !art.sauce->author.empty())
            std::cout << " by " << utf8Of(art.page, art.sauce->author);
        std::cout << ")";
    }
    std::cout << "\n";
}

void check(const Arguments& args) {
    // The base a viewer would be made of, checked whole as making one checks it, where one is
    // named (a base of its own, or a target's).
    std::optional<ViewerImage> base;
    if (!args.base.empty() || !args.target.empty()) {
        const Target* target = args.target.empty() ? nullptr : targetNamed(args.target);
        base = readViewer(args.base.empty() ? baseFor(*target) : args.base, target);
    }
    const AuthorsWork work = authorsWorkOf(args);
    const CodePageChoice choice = codePageFor(args, work);
    const Authoring authoring = authoringOf(args, work, choice.page);
    const ConvertedDocument text = documentOf(args, work.text, choice.page);
    const std::vector<std::string>& lines = text.lines;
    std::string problem, told;
    const auto plans =
        planViewers(text, authoring, fallbackTitle(args), args.options.split, "", problem, told);
    if (!plans) fail(problem);
    std::cerr << told;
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
    std::cout << "\n";
    if (plans->size() > 1) {
        std::cout << "  viewers       " << plans->size() << ", of " << withThousands(bytes)
                  << " bytes in all\n";
    } else {
        std::cout << "  blob          " << withThousands(bytes) << " bytes\n"
                  << "  room left     " << withThousands(maxBlobSize - bytes) << " of "
                  << withThousands(maxBlobSize) << " bytes\n";
    }
    std::cout << "  code page     " << choiceText(args, choice).substr(10) << "\n"
              << "  title         " << utf8Of(choice.page, plans->front().title);
    if (!args.title && text.titleLineNumber > 0)
        std::cout << " (line " << text.titleLineNumber << ")";
    std::cout << "\n";
    describePicture("menu picture  ", work.menu, plans->front().pictures.menu);
    describePicture("closing       ", work.closing, plans->front().pictures.closing);
    std::cout << "  farewell      \"" << farewellText(plans->front().pictures.farewell, choice.page)
              << "\"\n";
    if (base)
        std::cout << "  base          "
                  << shownName(args.base.empty() ? baseFor(*base->target) : args.base) << ", for "
                  << base->target->name << " (" << base->target->kind << "), whole and sealed"
                  << (carriesSignature(*base) ? ", and signed: docpack "
                                                "stamps no signed base"
                                              : "")
                  << "\n";
    finishOutput();
}

void extract(const Arguments& args) {
    const ViewerImage viewer = readViewer(args.input, nullptr, true);
    const ReadDocument document =
        readBlob(viewer.bytes.data() + viewer.documentRegion, documentRegionSize);
    if (!document.lines) fail(shownName(args.input) + ": " + document.problem);
    const std::optional<ViewerPictures> pictures =
        readPictures(viewer.bytes.data() + viewer.pictureRegion);
    if (!pictures) fail(shownName(args.input) + ": its picture region is damaged");
    std::cout << linesAsUtf8(*document.lines, pictures->codePage);
    finishOutput();
}

// An art file's title and author, in the viewer's page: as given, else the title docpack gives
// the viewer's text when the author gives none.
std::pair<std::string, std::string> artCredits(const Arguments& args, const ViewerImage& viewer,
                                               CodePage page) {
    const auto coded = [&](const std::string& utf8) {
        ConvertOptions options;
        options.codePage = page;
        const ConvertedDocument line = convertText(utf8, options);
        return line.lines.empty() ? std::string() : titleOf({line.lines[0]});
    };
    std::string title = args.title ? coded(*args.title) : "";
    if (!args.title) {
        const ReadDocument document =
            readBlob(viewer.bytes.data() + viewer.documentRegion, documentRegionSize);
        if (document.lines) title = titleOf(*document.lines);
    }
    return {title, args.author ? coded(*args.author) : ""};
}

void writePictures(const Arguments& args) {
    const ViewerImage viewer = readViewer(args.input);
    const std::optional<ViewerPictures> pictures =
        readPictures(viewer.bytes.data() + viewer.pictureRegion);
    std::error_code error;
    std::filesystem::create_directories(pathOf(args.directory), error);
    if (error) fail(args.directory + ": " + error.message());
    const std::string heading =
        "# Three layers of 25 rows, 80 cells each between | marks: the glyphs, then the\n"
        "# foreground (0-F) and the background (0-7) of each cell; \".\" marks a cell the\n"
        "# picture leaves alone (its glyph a space). Give it back with docpack --menu or\n"
        "# --closing.\n";
    const std::string menuNote =
        "# The menu picture. Rows 17 and 18 hold the two choices, columns 27 to 54, in the\n"
        "# colours of a choice that is not selected: the menu paints its selection there.\n";
    const bool asArt = args.picturesFormat != ArtFormat::source;
    const std::pair<std::string, std::string> credits =
        asArt ? artCredits(args, viewer, pictures->codePage)
              : std::pair<std::string, std::string>{};
    const std::string suffix = args.picturesFormat == ArtFormat::ansi     ? ".ans"
                               : args.picturesFormat == ArtFormat::binary ? ".bin"
                                                                          : ".txt";
    const struct {
        std::string file;
        const std::vector<uint8_t>* packed;
        std::string note;
    } sources[] = {
        {args.directory + "/menu" + suffix, &pictures->menu, menuNote},
        {args.directory + "/closing" + suffix, &pictures->closing, "# The closing picture.\n"},
        {args.directory + "/farewell.txt", nullptr, ""},
    };
    const Inputs viewerRead{{{args.input, "the viewer"}}};
    std::vector<std::string> there;
    for (const auto& source : sources) {
        viewerRead.refuseAsOutput(source.file);
        if (std::filesystem::exists(std::filesystem::symlink_status(pathOf(source.file), error)))
            there.push_back(source.file);
    }
    if (!there.empty() && !args.force) {
        std::string names;
        for (const std::string& name : there) names += (names.empty() ? "" : ", ") + name;
        fail(names + (there.size() == 1 ? " is" : " are") +
             " there already: not overwritten (--force overwrites)");
    }
    for (const auto& source : sources) {
        std::string text = farewellText(pictures->farewell, pictures->codePage) + "\n";
        if (source.packed != nullptr) {
            int blinking = 0, lost = 0;
            const std::string& title = credits.first;
            const std::string& author = credits.second;
            const Picture picture = unpackPicture(*source.packed, blinking);
            const CodePage page = pictures->codePage;
            if (args.picturesFormat == ArtFormat::ansi)
                text = ansiOf(picture, title, author, page, lost);
            else if (args.picturesFormat == ArtFormat::binary)
                text = binaryTextOf(picture, title, author, page);
            else
                text = pictureSourceText(picture, source.note + heading, page);
            if (blinking > 0 && !asArt)
                std::cerr << "docpack: " << source.file << ": " << blinking
                          << " blinking cells lose their blink: a source has no blink layer\n";
            if (lost > 0)
                std::cerr << "docpack: " << source.file << ": " << lost
                          << " cells show a glyph that ANSI takes as a control (tab, a line "
                             "end, SUB or ESC), written as spaces: --format=bin keeps them\n";
        }
        ReplacingFile file;
        if (const std::string unsafe = unsafeLinkOnTheWay(source.file); !unsafe.empty())
            fail(unsafe);
        if (!beginReplacing(file, source.file.c_str(), 0666)) fail(file.problem);
        writeToFile(file, text.data(), text.size());
        if (!finishReplacing(file))
            fail("cannot write " + source.file + ": " + std::strerror(errno));
    }
}

void writeWords(const Arguments& args) {
    const ViewerImage viewer = readViewer(args.input);
    const std::optional<ViewerPictures> pictures =
        readPictures(viewer.bytes.data() + viewer.pictureRegion);
    const std::string& file = args.directory;
    Inputs{{{args.input, "the viewer"}}}.refuseAsOutput(file);
    std::error_code error;
    if (!args.force &&
        std::filesystem::exists(std::filesystem::symlink_status(pathOf(file), error)))
        fail(file + " is there already: not overwritten (--force overwrites)");
    const std::string text = wordsSourceText(
        wordsNamingUsualExport(pictures->words, pictures->exportName), pictures->codePage);
    if (const std::string unsafe = unsafeLinkOnTheWay(file); !unsafe.empty()) fail(unsafe);
    ReplacingFile out;
    if (!beginReplacing(out, file.c_str(), 0666)) fail(out.problem);
    writeToFile(out, text.data(), text.size());
    if (!finishReplacing(out)) fail("cannot write " + file + ": " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) try {
    removeUnfinishedOnEndingSignals();
    const std::vector<std::string> line = commandLine(argc, argv);
    std::vector<const char*> arguments;
    arguments.reserve(line.size());
    for (const std::string& argument : line) arguments.push_back(argument.c_str());
    std::string usageProblem;
    const Arguments args =
        parseArguments(static_cast<int>(arguments.size()), arguments.data(), usageProblem);
    if (!usageProblem.empty()) {
        std::cerr << "docpack: " << usageProblem << "; see docpack --help\n";
        return 2;
    }
    switch (args.mode) {
        case Mode::help:
            std::cout << docpackUsage;
            finishOutput();
            break;
        case Mode::version:
            std::cout << "docpack " DOCVIEWER_VERSION "\n";
            finishOutput();
            break;
        case Mode::check:
            check(args);
            break;
        case Mode::extract:
            extract(args);
            break;
        case Mode::pictures:
            writePictures(args);
            break;
        case Mode::words:
            writeWords(args);
            break;
        case Mode::pack:
            pack(withViewerName(args));
            break;
    }
    return 0;
} catch (const std::exception& error) {
    fail(error.what());
}
