/*
 * Turns the command line into an Arguments value, or into one message saying why it cannot be
 * used, and holds the help text. parseArguments walks the words once: plain ones go into a list of
 * names, long options to Parser, which stores each value as it comes and checks its form. Rules
 * that span several options, such as which of them go with which mode, wait until the walk is
 * over, so options may stand in any order around the names. The first problem found ends the walk
 * and is the one reported.
 */
#include "tools/docpack/options.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <vector>

#include "data/pictureregion.h"
#include "tools/docpack/targets.h"

// The limits quoted here are fixed words, while the messages for --wrap build theirs from
// maxLineLength. A change to that constant, to the code pages or to an option's name has to be
// carried into this text by hand.
const char docpackUsage[] =
    "usage: docpack [OPTIONS] TEXT -o VIEWER\n"
    "       docpack --check [OPTIONS] TEXT\n"
    "       docpack --extract VIEWER\n"
    "       docpack --pictures [--format=F] [--force] VIEWER DIR\n"
    "       docpack --words [--force] VIEWER FILE\n"
    "\n"
    "Makes VIEWER, a program that carries the document TEXT (- for standard input) and shows\n"
    "it on a text screen of its own, with a title page made for it: the title in large\n"
    "letters, a by-line, the two choices (read it, save it as ASCII.DOX) and a farewell that\n"
    "names it. VIEWER's name says what it is for: NAME.exe is a Windows program, NAME.html a\n"
    "web page, any other name a program for this machine (on Windows, NAME gets its .exe);\n"
    "NAME.tar.gz is a gzip tar of the Linux program NAME, which keeps its run bit on the way\n"
    "to a reader, and NAME.zip a zip of the Windows program NAME.exe (with --target=web, of\n"
    "the web page NAME.html); a name that promises another kind of file (a document's, .pdf,\n"
    ".txt, ...; a picture's, .ans, .bin, .xb; .tar, .gz or .sh) is refused, with the name that\n"
    "makes what was meant; - writes it to standard output.\n"
    "\n"
    "  -o, --output=FILE   the viewer to write (written whole or not at all)\n"
    "  --title=TEXT        the title (by default the text's first line that holds a letter)\n"
    "  --author=TEXT       a by-line under the title (none by default)\n"
    "  --menu=PICTURE      the menu picture: a picture source (see --pictures) or an art\n"
    "                      file, ANSI (.ans), binary text (.bin) or XBin (.xb), at most 80\n"
    "                      columns wide; PICTURE:ROW takes its 25 rows from row ROW\n"
    "  --closing=PICTURE   the closing picture, likewise\n"
    "  --farewell=LINE     the farewell line: text with |NN colour codes, at most 80 shown\n"
    "  --words-from=FILE   the viewer's own words (its lines, legends, boxes and messages)\n"
    "                      in the author's language: a source that --words writes\n"
    "  --cp437             TEXT is in code page 437 (DOS), not UTF-8\n"
    "  --wrap[=WIDTH]      fold lines longer than WIDTH (at most and by default 80) at words,\n"
    "                      keeping their indentation\n"
    "  --codepage=N        carry the text in DOS code page N: 437 (the PC's own), 850 (Western\n"
    "                      Europe), 852 (Central Europe), 857 (Turkish), 866 (Cyrillic) or\n"
    "                      737 (Greek); by default the one that has the most of its characters\n"
    "  --language=TAG      the language of the text, as a web viewer tells browsers and screen\n"
    "                      readers (a BCP 47 tag: en by default, pl, pt-BR, sr-Latn)\n"
    "  --export-encoding=E the text of ASCII.DOX and of printing: codepage (by default, as DOS\n"
    "                      wrote it, with CR LF) or utf-8\n"
    "  --export-name=NAME  the file the export writes instead of ASCII.DOX: a DOS name, at\n"
    "                      most 8 letters, digits, - or _, a dot and 3 more; a split's parts\n"
    "                      number it, ASCII-1.DOX, ASCII-2.DOX, ...\n"
    "  --strict            refuse what the code page has no form for instead of standing in\n"
    "                      for it\n"
    "  --split             a text too large for one viewer makes several, VIEWER-1, VIEWER-2,\n"
    "                      ... (VIEWER-1.html and so on), each titled \"TITLE (1 of N)\",\n"
    "                      its closing picture and farewell naming the next, its export\n"
    "                      numbered (ASCII-1.DOX); an archive holds them all\n"
    "  --part=N            with --split, write part N alone, named as the split names it\n"
    "                      (-o book.tar.gz --part=2 writes book-2.tar.gz holding book-2)\n"
    "  --target=TARGET     the machine the viewer is for: linux-x86_64, linux-arm64, windows\n"
    "                      or web; it must agree with VIEWER's name\n"
    "  --base=FILE         the viewer to copy instead of the TARGET's base viewer\n"
    "  --check             say what a viewer of TEXT would carry, and write nothing; with\n"
    "                      --base or --target, also whether that base would take it\n"
    "  --extract           write the document of VIEWER (- for standard input) to standard\n"
    "                      output as UTF-8\n"
    "  --pictures          write VIEWER's pictures and farewell into DIR as menu.txt,\n"
    "                      closing.txt and farewell.txt, sources to edit and give back;\n"
    "                      --format=ans or bin writes the pictures as art files for an ANSI\n"
    "                      editor (menu.ans, with a SAUCE record of --title, by default the\n"
    "                      text's, and --author), txt (the default) as sources; --force\n"
    "                      overwrites those DIR already holds\n"
    "  --words             write VIEWER's own words into FILE as a source to edit and give\n"
    "                      back with --words-from: one place a line, with the most characters\n"
    "                      it shows\n"
    "  -h, --help          this text\n"
    "  --version           the version\n"
    "\n"
    "The base of a TARGET: for this machine the docviewer beside docpack; for another, the\n"
    "docviewer (.exe for windows, .html for web) beside docpack (.exe and .html only) or in\n"
    "TARGET/ beside it, as the Windows zip has them, in ../lib/docviewer/TARGET/ as installed,\n"
    "or in the build tree's build/package/, build-arm64/package/, build-windows/ or build-web/.\n"
    "A base that is not a whole viewer for the TARGET is refused.\n"
    "\n"
    "Exit status: 0 done, 1 a text, picture or viewer that cannot be used or an output that\n"
    "cannot be written, 2 wrong usage.\n";

namespace {

// Ties an option's name to the string member it fills, so that an option needing no check of its
// own is one more table row, not another branch in longOption.
struct ValueOption {
    std::string_view name;
    std::string Arguments::*field;
};
// Stored as given, with no check at this point; a repeated option replaces the earlier value. An
// empty value looks the same as an option left out, since parseArguments tests these members with
// empty().
constexpr ValueOption valueOptions[] = {
    {"output", &Arguments::output},   {"base", &Arguments::base},
    {"target", &Arguments::target},   {"menu", &Arguments::menu},
    {"closing", &Arguments::closing}, {"words-from", &Arguments::wordsFrom},
};

// Like ValueOption, but for members where an empty text differs from none: --author= leaves an
// engaged optional holding "", while leaving the option out leaves it without a value.
struct OptionalTextOption {
    std::string_view name;
    std::optional<std::string> Arguments::*field;
};
constexpr OptionalTextOption textOptions[] = {
    {"farewell", &Arguments::farewell},
    {"title", &Arguments::title},
    {"author", &Arguments::author},
};

// The state of one walk over the command line. Its methods return false once they have recorded a
// problem, but parseArguments goes by the problem member, not by what longOption returns.
struct Parser {
    Arguments args;
    // The words that are not options, in the order given; what each one means depends on the mode,
    // known only after the last option.
    std::vector<std::string> names;
    // Kept apart from args.mode because that member always holds some mode and cannot tell whether
    // an option chose it. Mode::pack has no option of its own.
    bool modeGiven = false;
    std::optional<Mode> answer;  // --help or --version, which go before everything else
    // Empty as long as all is well; anything in it stops the loop in parseArguments.
    std::string problem;
    // Needed because --format=txt asks for what is also the default, so args.picturesFormat alone
    // could not show that --format was used outside --pictures.
    bool formatGiven = false;

    // Refuses any second mode option, even the same one repeated: --check --check fails just as
    // --check --extract does.
    bool setMode(Mode mode) {
        if (modeGiven) return fail("--check, --extract, --pictures and --words go alone");
        args.mode = mode;
        modeGiven = true;
        return true;
    }
    // Keeps the first message and drops later ones, since a later one may only follow from the
    // first. Returning false lets a caller record the problem and leave in one statement.
    bool fail(std::string why) {
        if (problem.empty()) problem = std::move(why);
        return false;
    }
    // A long option, with its value after = or as the next argument.
    bool longOption(std::string_view option, int& i, int argc, const char* const* argv) {
        // Splits at the first equals sign, so a value may hold more of them: title=a=b gives the
        // name title and the value a=b. Without one, substr(0, npos) takes the whole option as the
        // name.
        const size_t equals = option.find('=');
        const std::string_view name = option.substr(0, equals);
        const bool attached = equals != std::string_view::npos;
        const std::string_view attachedValue = attached ? option.substr(equals + 1) : "";
        // Reads the value into the given string. An attached value may be empty (--title=); only a
        // missing next argument is a failure.
        const auto value = [&](std::string& into) {
            if (attached) {
                into = attachedValue;
                return true;
            }
            if (i + 1 >= argc) return fail("--" + std::string(name) + " needs a value");
            // Moves the caller's loop index past the value, so that it is not read again as a name
            // or an option. The next argument is taken whatever it looks like: --title --check
            // makes the title "--check".
            into = argv[++i];
            return true;
        };
        for (const ValueOption& o : valueOptions)
            if (o.name == name) return value(args.*o.field);
        // emplace() engages the optional with an empty string first and hands back a reference to
        // it for value to fill.
        for (const OptionalTextOption& o : textOptions)
            if (o.name == name) return value((args.*o.field).emplace());
        // --wrap alone is complete, so it never takes the next argument: in --wrap 60 the 60
        // becomes a name, and a width has to be attached, as in --wrap=60.
        if (name == "wrap") return wrap(attached, attachedValue);
        if (name == "export-encoding") {
            std::string encoding;
            if (!value(encoding)) return false;
            if (encoding != "utf-8" && encoding != "codepage")
                return fail("--export-encoding takes utf-8 or codepage, not " + encoding);
            // The comma makes the result true for both encodings; returning the assignment itself
            // would report failure for codepage, which stores false.
            return args.exportsUtf8 = encoding == "utf-8", true;
        }
        if (name == "export-name") {
            if (!value(args.exportName)) return false;
            // Asked before the general form, so that a device name gets the message about devices.
            if (namesDevice(args.exportName))
                return fail("--export-name: " + args.exportName + " is " + deviceNameRule);
            return isExportName(args.exportName)
                       ? true
                       : fail(std::string("--export-name takes a ") + exportNameRule + ", not " +
                              args.exportName);
        }
        if (name == "part") {
            std::string number;
            if (!value(number)) return false;
            // Five digits at most keep std::stoi within an int and away from throwing. Anything
            // else becomes 0, which the next test refuses along with a written 0.
            const bool digits = !number.empty() && number.size() <= 5 &&
                                number.find_first_not_of("0123456789") == std::string::npos;
            args.part = digits ? std::stoi(number) : 0;
            return args.part > 0 ? true : fail("--part takes a part's number, 1 or more");
        }
        if (name == "language") return value(args.language) && languageTag(args.language);
        if (name == "format") {
            std::string format;
            if (!value(format)) return false;
            if (format == "ans")
                args.picturesFormat = ArtFormat::ansi;
            else if (format == "bin")
                args.picturesFormat = ArtFormat::binary;
            else if (format == "txt")
                args.picturesFormat = ArtFormat::source;
            else
                return fail("--format takes ans, bin or txt, not " + format);
            return formatGiven = true;
        }
        if (name == "codepage") {
            std::string number;
            return value(number) && codePage(number);
        }
        // Each name in this list needs its own branch below, before the last line: one without a
        // branch would fall through to it and turn on force.
        constexpr std::string_view flags[] = {"help",  "version", "check",  "extract", "pictures",
                                              "words", "cp437",   "strict", "split",   "force"};
        if (std::find(std::begin(flags), std::end(flags), name) == std::end(flags))
            return fail("unknown option --" + std::string(name));
        // Comes after the search of the list, so --nonsense=1 is reported as unknown, not as an
        // option that takes no value.
        if (attached) return fail("--" + std::string(name) + " takes no value");
        if (name == "help") return answer = Mode::help, true;
        if (name == "version") return answer = Mode::version, true;
        if (name == "check") return setMode(Mode::check);
        if (name == "extract") return setMode(Mode::extract);
        if (name == "pictures") return setMode(Mode::pictures);
        if (name == "words") return setMode(Mode::words);
        if (name == "cp437") return args.options.cp437 = true;
        if (name == "strict") return args.options.strict = true;
        if (name == "split") return args.options.split = true;
        return args.force = true;  // --force
    }
    // A BCP 47 tag as far as its form: a language of 2 to 8 letters, then subtags of 1 to 8
    // letters and digits, apart by hyphens (pl, pt-BR, sr-Latn, el-polyton).
    bool languageTag(const std::string& tag) {
        bool good = !tag.empty() && tag.size() <= 35;
        size_t start = 0;
        // The test is start <= size, not <, so that a closing hyphen is seen: for "pl-" the second
        // round begins at 3, finds an empty subtag and refuses the tag. For "pt-BR" the rounds
        // cover 0 to 2 and 3 to 5, then start is 6 and the loop ends.
        for (size_t part = 0; good && start <= tag.size(); ++part) {
            const size_t end = std::min(tag.find('-', start), tag.size());
            const std::string_view subtag = std::string_view(tag).substr(start, end - start);
            // The cast matters because std::isalpha and std::isalnum are undefined for negative
            // values, which a plain char may hold for bytes of 128 and up.
            const bool letters = std::all_of(subtag.begin(), subtag.end(), [](char ch) {
                return std::isalpha(static_cast<unsigned char>(ch)) != 0;
            });
            const bool alphanumeric = std::all_of(subtag.begin(), subtag.end(), [](char ch) {
                return std::isalnum(static_cast<unsigned char>(ch)) != 0;
            });
            good = part == 0 ? subtag.size() >= 2 && subtag.size() <= 8 && letters
                             : !subtag.empty() && subtag.size() <= 8 && alphanumeric;
            start = end + 1;
        }
        return good ? true
                    : fail("--language takes a language tag (en, pl, pt-BR, sr-Latn), not " + tag);
    }
    bool codePage(const std::string& number) {
        // At most four digits, so std::stol can neither overflow nor throw; whether the number is
        // a known code page is left to codePageNumbered.
        const bool digits = !number.empty() && number.size() <= 4 &&
                            number.find_first_not_of("0123456789") == std::string::npos;
        args.codePage = digits ? codePageNumbered(std::stol(number)) : std::nullopt;
        return args.codePage
                   ? true
                   : fail("--codepage takes 437, 850, 852, 857, 866 or 737, not " + number);
    }
    // PICTURE:ROW: the row a picture's 25 begin at, split off its name (a file whose name
    // ends in a colon and digits is given as NAME:1).
    bool pictureRow(std::string& picture, int& row) {
        // Searches from the end, so only the last colon counts: menu.ans:30 gives menu.ans and row
        // 30, and a file named art:1 is reached as art:1:1. A colon that is first, last or
        // followed by anything but digits stays part of the name, and the row is left as it was.
        const size_t colon = picture.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == picture.size()) return true;
        const std::string digits = picture.substr(colon + 1);
        if (digits.find_first_not_of("0123456789") != std::string::npos) return true;
        // The length is tested first, so that std::stoi never sees a number too large for an int.
        if (digits.size() > 5 || std::stoi(digits) < 1)
            return fail(picture + ": the row after the colon is 1 or more");
        row = std::stoi(digits);
        picture.resize(colon);
        return true;
    }
    bool wrap(bool given, std::string_view width) {
        // The widest line is the default; a wrapWidth above 0 is also how parseArguments later
        // tells that --wrap was given.
        args.options.wrapWidth = maxLineLength;
        if (!given) return true;
        size_t value = 0;
        for (const char digit : width) {
            // Stops before value can overflow: it is at most 1000 when multiplied, so it never
            // passes 10009, however many digits follow.
            if (digit < '0' || digit > '9' || value > 1000)
                return fail("--wrap=WIDTH takes a number of columns");
            value = value * 10 + static_cast<size_t>(digit - '0');
        }
        if (width.empty() || value < 20 || value > maxLineLength)
            return fail("--wrap=WIDTH takes 20 to " + std::to_string(maxLineLength) + " columns");
        args.options.wrapWidth = value;
        return true;
    }
};

}  // namespace

// Leaves usageProblem empty when the arguments can be used. Otherwise the returned value is only
// partly filled and its input is not set, so the caller has to look at usageProblem first.
Arguments parseArguments(int argc, const char* const* argv, std::string& usageProblem) {
    Parser p;
    bool optionsEnded = false;
    for (int i = 1; i < argc && p.problem.empty(); ++i) {
        const std::string_view arg = argv[i];
        // The empty test has to come before arg[0], which an empty view does not have. A lone "-"
        // counts as a name, and after "--" so does everything.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            p.names.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg.substr(0, 2) == "--") {
            p.longOption(arg.substr(2), i, argc, argv);
        } else if (arg == "-h") {
            p.answer = Mode::help;
        } else if (arg.substr(0, 2) == "-o") {
            if (arg.size() > 2)
                p.args.output = arg.substr(2);
            else if (i + 1 < argc)
                p.args.output = argv[++i];
            else
                p.fail("-o needs a value");
        } else {
            p.fail("unknown option " + std::string(arg));
        }
    }
    Arguments& args = p.args;
    // Help and version skip the checks below, so they need no names and no output. A malformed
    // option anywhere in the walk still wins: --help --nonsense reports the unknown option.
    if (p.problem.empty() && p.answer) {
        args.mode = *p.answer;
    } else if (p.problem.empty()) {
        const size_t wanted = args.mode == Mode::pictures || args.mode == Mode::words ? 2 : 1;
        const bool withText = args.mode == Mode::pack || args.mode == Mode::check;
        // One chain, so just the first rule broken is reported, starting with the number of names.
        // The picture rows come last because pictureRow changes args.menu and args.closing; the
        // closing one is tried only if the menu's is good.
        if (p.names.size() < wanted)
            p.fail(withText                     ? "no text file"
                   : args.mode == Mode::extract ? "no viewer to read"
                   : args.mode == Mode::words   ? "--words needs VIEWER FILE"
                                                : "--pictures needs VIEWER DIR");
        else if (p.names.size() > wanted)
            p.fail("more than one " + std::string(wanted == 2 ? "viewer" : "input file"));
        else if (args.mode == Mode::pack && args.output.empty())
            p.fail("no output file (-o)");
        else if (args.mode != Mode::pack && !args.output.empty())
            p.fail("-o goes with making a viewer");
        else if (!withText && (!args.base.empty() || !args.target.empty()))
            p.fail("--base and --target go with making or checking a viewer");
        else if (!args.target.empty() && targetNamed(args.target) == nullptr)
            p.fail("no target " + args.target + " (" + targetNames() + ")");
        else if (!withText && (args.options.cp437 || args.options.wrapWidth > 0 ||
                               args.options.strict || args.options.split || args.codePage ||
                               args.exportsUtf8 || args.exportName != usualExportName))
            p.fail(
                "--cp437, --codepage, --export-encoding, --export-name, --wrap, --strict and "
                "--split go with a text");
        else if (!withText && (!args.menu.empty() || !args.closing.empty() || args.farewell ||
                               !args.wordsFrom.empty()))
            p.fail("--menu, --closing, --farewell and --words-from go with a text");
        else if (!withText && args.mode != Mode::pictures && (args.title || args.author))
            p.fail("--title and --author go with a text, or with --pictures for art files");
        else if (args.force && args.mode != Mode::pictures && args.mode != Mode::words)
            p.fail("--force goes with --pictures and --words");
        else if (args.part > 0 && (args.mode != Mode::pack || !args.options.split))
            p.fail("--part goes with --split, making a viewer");
        else if (p.formatGiven && args.mode != Mode::pictures)
            p.fail("--format goes with --pictures");
        else if (p.pictureRow(args.menu, args.menuRow))
            p.pictureRow(args.closing, args.closingRow);
        // With no problem left the count of names equals wanted, which makes both indexes valid.
        // The second name is a directory for --pictures but a file for --words.
        if (p.problem.empty()) {
            args.input = p.names[0];
            if (wanted == 2) args.directory = p.names[1];
        }
    }
    usageProblem = p.problem;
    return args;
}
