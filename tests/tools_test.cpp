// docpack and imgpack as their users run them.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/codepages.h"
#include "data/documentregion.h"
#include "data/pictureregion.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

// Runs the real programs as child processes and checks exit status, output and the files they
// leave. A test writes its inputs with file(), names expected outputs with path(), starts docpack
// through the helper below or another program through run(), and then reads back what was made,
// often with docpack itself through --extract, --pictures or --words. The folder is made fresh
// before a test and removed after it, so tests share no files. Its name holds the process id and
// the test's name, which keeps test processes that run side by side apart.
struct ToolTest : testing::Test {
    fs::path dir;
    void SetUp() override {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        // A slash left in the name would make dir a folder inside another folder, and TearDown
        // would remove only the inner one. With the replacement, LeavesNothingBehind/0 becomes
        // LeavesNothingBehind-0, a single path component.
        std::replace(name.begin(), name.end(), '/', '-');  // a case of a table: NAME/N
        dir = fs::temp_directory_path() /
              ("docviewer-tools-" + std::to_string(getpid()) + "-" + name);
        // A run that was killed has no TearDown, and process ids come round again, so the folder
        // may exist with old files in it. Many tests check that an output does not exist, and an
        // old file would fail them. Where there is no such folder, remove_all does nothing.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes content byte for byte: binary mode and a std::string let CR LF, NUL and whole
    // programs through unchanged. An existing file of the same name is replaced. The stream is a
    // temporary that closes at the end of its statement, so the file is complete on disk before
    // its path goes to a child process. A subfolder in name must exist beforehand.
    std::string file(const std::string& name, const std::string& content) const {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Only forms the name and creates nothing, so it serves for outputs that are yet to be written
    // and for those that must stay absent.
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

// The list is taken by value because the program's own path is put in front of it; a caller's
// vector, which is often printed in a failure message after the call, stays as it was. The input
// is handed on to run() for the cases where docpack is given - as its file.
Ran docpack(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), DOCPACK);
    return run(args, input);
}

}  // namespace

TEST_F(ToolTest, BadDocumentsAreRefusedWithTheirPlaceAndNothingIsWritten) {
    struct Case {
        std::string text;
        std::string message;
        std::string hint = "";  // what the author could do, where docpack sees it
    };
    // clang-format off
    const Case cases[] = {
        {"fine\n" + std::string(81, 'x') + "\n", ":2:81: line is longer than 80 characters (--wrap folds long lines)"},
        {"5 \xE2\x98\x83\n", ":1:3: character U+2603 '\xE2\x98\x83' has no code page 437 form"},
        {"ok\n\xC3(\n", ":2:1: invalid UTF-8 (byte 0xC3)",
         "the text is not UTF-8; if it was written for DOS (code page 437), give --cp437"},
        {"a\fb\n", ":1:2: control character U+000C cannot be shown; only tab is allowed"},
        {std::string("a\0b\n", 4), ":1:2: control character U+0000 cannot be shown; only tab is allowed"},
        {"\x1b[0m\n", ":1:1: control character U+001B cannot be shown; only tab is allowed"},
        {"N\bNA\bAME\n", ":1:2: control character U+0008 cannot be shown; only tab is allowed (2 times, the first here)",
         "the text has backspace overstrikes, as manual pages are printed: col -b takes them out (man ls | col -b > ls.txt)"},
        {std::string(13107, '\n'), ":13107:1: the text does not fit one viewer; reading stopped here",
         "the text is 13,107 bytes in 13,107 lines, and one viewer carries 65,536 bytes of document (its characters and 5 bytes a line): --split makes a viewer of each part"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The cases use the same two names in turn: bad.txt is overwritten by each, while out must
        // be absent after each, so a viewer written by one case would also show in the next.
        const std::string text = file("bad.txt", c.text);
        const Ran ran = docpack({text, "-o", path("out"), "--base", VIEWER});
        EXPECT_EQ(ran.status, 1) << c.message;
        // The whole of standard error is compared, so an extra message fails the case as a missing
        // one does. A hint stands on a second line after the file's name, without a line or
        // column, since it speaks of the text as a whole.
        EXPECT_EQ(ran.err,
                  text + c.message + "\n" + (c.hint.empty() ? "" : text + ": " + c.hint + "\n"));
        EXPECT_FALSE(fs::exists(path("out"))) << c.message;
    }
}

TEST_F(ToolTest, TextToViewerAndBackIsTheSameText) {
    // The text puts together what a conversion could lose: a tab, an empty line, box drawing,
    // accented letters, blanks at the ends of lines and a line of exactly 80 characters, the
    // widest that is taken without --wrap.
    const std::string text =
        "Title\twith a tab\n\n\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9 \xC2\xBD  "
        "\ntrailing   \n" +
        std::string(80, '=') + "\n";
    const Ran made = docpack({file("doc.txt", text), "-o", path("viewer"), "--base", VIEWER});
    ASSERT_EQ(made.status, 0) << made.err;
    const Ran back = docpack({"--extract", path("viewer")});
    ASSERT_EQ(back.status, 0) << back.err;
    // The tab is the one thing that comes back changed. Title fills 5 columns, so the tab becomes
    // 3 blanks that reach column 8. The blanks at the ends of lines come back as they were given.
    EXPECT_EQ(back.out,
              "Title   with a tab\n\n\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9 \xC2\xBD  "
              "\ntrailing   \n" +
                  std::string(80, '=') + "\n");
    // CR LF and CR line ends, a BOM, and code page 437 input come out the same way.
    ASSERT_EQ(docpack({file("crlf.txt",
                            "\xEF\xBB\xBF"
                            "one\r\ntwo\rthree"),
                       "-o", path("v2"), "--base", VIEWER})
                  .status,
              0);
    // CR LF counts as one line end: taken as two, it would leave an empty line between one and
    // two. The byte order mark is gone, and the last line, given without an end, comes back with
    // one.
    EXPECT_EQ(docpack({"--extract", path("v2")}).out, "one\ntwo\nthree\n");
    // These bytes are box drawing and an accented e in code page 437 but no valid UTF-8, so
    // without --cp437 the text would be refused. The extract is UTF-8 whatever the source was.
    ASSERT_EQ(docpack({"--cp437", file("dos.txt", "\xDA\xC4\xBF caf\x82\n"), "-o", path("v3"),
                       "--base", VIEWER})
                  .status,
              0);
    EXPECT_EQ(docpack({"--extract", path("v3")}).out,
              "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9\n");
}

// What the viewer's picture region carries, read from its file.
CarriedPictures carriedBy(const std::string& viewer, std::string& region) {
    const std::string bytes = readFile(viewer);
    const std::string marker(PICTURE_REGION_MARKER, pictureRegionMarkerSize);
    // The marker is the last thing in its region, so the region starts pictureRegionSize bytes
    // before the marker's end. The viewer must hold the marker, since the offset is worked out
    // from the place where it is found.
    region =
        bytes.substr(bytes.find(marker) + marker.size() - pictureRegionSize, pictureRegionSize);
    // The result holds pointers into region, as the farewell's does, which is why the caller
    // provides the string. It must outlive the result, and a second call with the same string
    // leaves the pointers of the first result stale.
    CarriedPictures carried;
    // The check is an EXPECT because the fatal ASSERT forms of GoogleTest return without a value
    // and do not compile in a function that returns one. After a failed read the caller therefore
    // goes on with whatever carried holds.
    EXPECT_TRUE(readPictureRegion(reinterpret_cast<const uint8_t*>(region.data()), carried));
    return carried;
}

// A text in another European script gets the code page that has its letters, says so, and
// comes back letter for letter; a page given that lacks them is refused, or stands in.
TEST_F(ToolTest, EachScriptGetsTheCodePageOfItsLetters) {
    const struct {
        std::string file;
        CodePage page;
    } cases[] = {
        {"polish.txt", CodePage::cp852},  {"czech.txt", CodePage::cp852},
        {"german.txt", CodePage::cp850},  {"turkish.txt", CodePage::cp857},
        {"russian.txt", CodePage::cp866}, {"greek.txt", CodePage::cp737},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(LANGUAGES_DIR) + "/" + c.file;
        // The enumerators have the page's number as their value, so the cast gives the text that
        // docpack prints, such as 852 for cp852.
        const std::string number = std::to_string(static_cast<int>(c.page));
        const Ran made = docpack({text, "-o", path("viewer"), "--base", VIEWER});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_NE(made.err.find(": code page " + number + " ("), std::string::npos) << made.err;
        EXPECT_NE(made.err.find("which has every character; 437 would lack"), std::string::npos)
            << made.err;
        // The extract is compared with the source file itself. The language files therefore have
        // to be in the form docpack gives back: UTF-8, LF line ends, a line end after the last
        // line and no tabs, which would come out as blanks.
        EXPECT_EQ(docpack({"--extract", path("viewer")}).out, readFile(text)) << c.file;
        std::string region;
        EXPECT_EQ(carriedBy(path("viewer"), region).codePage, c.page) << c.file;
        // With --check the page is told in the report on standard output, while making a viewer
        // tells it on standard error. Both have to come to the same page.
        const Ran checked = docpack({"--check", text});
        EXPECT_NE(checked.out.find("  code page     " + number + " ("), std::string::npos);
    }
    const std::string russian = std::string(LANGUAGES_DIR) + "/russian.txt";
    const Ran refused = docpack({"--codepage=437", russian, "-o", path("ru"), "--base", VIEWER});
    EXPECT_EQ(refused.status, 1);
    // Only the first line is compared: each further letter that page 437 lacks is told on a line
    // of its own, and those depend on the rest of the text.
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')),
              russian +
                  ":1:1: character U+041F '\xD0\x9F' has no code page 437 form (2 times, the first "
                  "here)");
    EXPECT_FALSE(fs::exists(path("ru")));
    const std::string polish = std::string(LANGUAGES_DIR) + "/polish.txt";
    const Ran flattened =
        docpack({"--codepage", "437", polish, "-o", path("pl"), "--base", VIEWER});
    ASSERT_EQ(flattened.status, 0) << flattened.err;
    EXPECT_NE(flattened.err.find(polish + ": replaced U+0142 '\xC5\x82' with 'l', 9 times"),
              std::string::npos)
        << flattened.err;
    // A page that docpack does not know is reported against the option and not the text, with the
    // pages it takes and the way to the help.
    EXPECT_EQ(docpack({"--codepage=1250", polish, "--check"}).err,
              "docpack: --codepage takes 437, 850, 852, 857, 866 or 737, not 1250; see docpack "
              "--help\n");
}

// The fields are told as the text is: what stands in for what in the title and the by-line.
TEST_F(ToolTest, TheTitleAndTheByLineAreToldTheirStandIns) {
    // The title is put together from two literals because d is a hexadecimal digit: written in
    // one, \xB3d would be read as a single escape and not as the byte B3 followed by the letter d.
    const std::string title = std::string("--title=\xC5\x81\xC3\xB3") + "d\xC5\xBA";  // Łódź
    const Ran made = docpack({file("doc.txt", "plain\n"), title, "--author=\xC5\x81ukasz", "-o",
                              path("viewer"), "--base", VIEWER});
    ASSERT_EQ(made.status, 0) << made.err;
    // The title and the by-line are part of the viewer: their letters choose its page.
    std::string region;
    // The text itself is plain ASCII, so what asks for page 852 can only come from the title and
    // the by-line.
    EXPECT_EQ(carriedBy(path("viewer"), region).codePage, CodePage::cp852);
    const Ran in437 = docpack({file("doc.txt", "plain\n"), "--codepage=437", title, "-o",
                               path("v437"), "--base", VIEWER});
    // Two letters are told and not three, since page 437 has the accented o. The messages begin
    // with the option's name where those about a text begin with the file's.
    EXPECT_EQ(in437.err,
              "--title: replaced U+0141 '\xC5\x81' with 'L', 1 time\n"
              "--title: replaced U+017A '\xC5\xBA' with 'z', 1 time\n");
    // The farewell and the pictures likewise, a picture's glyph by a glyph of one cell.
    ASSERT_EQ(docpack({"--pictures", VIEWER, path("pictures")}).status, 0);
    std::string menu = readFile(path("pictures/menu.txt"));
    // One byte gives way to a letter of two bytes, yet the row keeps its 80 cells, because a
    // picture source is counted in characters. A replacement of more than one letter would make
    // the row too wide and have the picture refused.
    menu.replace(menu.find("Use our own"), 1, "\xC5\x81");  // Łse our own viewer
    const Ran pictured = docpack(
        {file("doc.txt", "plain\n"), "--codepage=437", "--menu", file("menu.txt", menu),
         "--farewell", "Do widzenia \xE2\x80\x94 \xC5\xBC", "-o", path("v437"), "--base", VIEWER});
    ASSERT_EQ(pictured.status, 0) << pictured.err;
    EXPECT_EQ(pictured.err, path("menu.txt") +
                                ": replaced U+0141 '\xC5\x81' with 'L', 1 time\n"
                                "--farewell: replaced U+2014 '\xE2\x80\x94' with '-', 1 time\n"
                                "--farewell: replaced U+017C '\xC5\xBC' with 'z', 1 time\n");
}

// A text that code page 437 carries makes the viewer it always made: no entry follows the
// farewell, so that the region is byte for byte what it was before there were other pages.
TEST_F(ToolTest, ACodePage437ViewerCarriesNoPage) {
    ASSERT_EQ(docpack({file("doc.txt", "caf\xC3\xA9 \xE2\x94\x80\n"), "-o", path("viewer"),
                       "--base", VIEWER})
                  .status,
              0);
    std::string region;
    const CarriedPictures carried = carriedBy(path("viewer"), region);
    EXPECT_EQ(carried.codePage, CodePage::cp437);
    // This is the offset just behind the farewell: its start, found by subtracting the region's
    // first address, plus its length and the zero byte that ends it.
    const size_t end = static_cast<size_t>(carried.farewell - region.data()) +
                       std::char_traits<char>::length(carried.farewell) + 1;
    // From there the first byte that is not zero must be the seal's. Anything stored behind the
    // farewell, such as an entry for a code page, would be found earlier and fail the comparison.
    EXPECT_EQ(region.find_first_not_of('\0', end), sealOffset);
}

TEST_F(ToolTest, TheAuthorMayChooseUtf8ForTheExport) {
    const std::string text = file("doc.txt",
                                  "\xC5\x81\xC3\xB3"
                                  "d\xC5\xBA\n");
    // The encoding of the export and the page of the screen are separate choices: with UTF-8 asked
    // for, the viewer still carries page 852 for its own display.
    ASSERT_EQ(
        docpack({text, "--export-encoding=utf-8", "-o", path("viewer"), "--base", VIEWER}).status,
        0);
    std::string region;
    const CarriedPictures carried = carriedBy(path("viewer"), region);
    EXPECT_TRUE(carried.exportsUtf8);
    EXPECT_EQ(carried.codePage, CodePage::cp852);
    ASSERT_EQ(
        docpack({text, "--export-encoding", "codepage", "-o", path("v2"), "--base", VIEWER}).status,
        0);
    // This call fills region again, so pointers in carried no longer hold. Nothing uses carried
    // after it.
    EXPECT_FALSE(carriedBy(path("v2"), region).exportsUtf8);
    EXPECT_EQ(docpack({text, "--export-encoding=latin1", "--check"}).err,
              "docpack: --export-encoding takes utf-8 or codepage, not latin1; see docpack "
              "--help\n");
}

// The author names the export's file; a name that is no DOS file, or that a split leaves no
// room to number, is refused.
TEST_F(ToolTest, TheAuthorMayNameTheExportsFile) {
    const std::string text = file("doc.txt", "Notes\n");
    const Ran named =
        docpack({text, "--export-name=NOTES.TXT", "-o", path("viewer"), "--base", VIEWER});
    ASSERT_EQ(named.status, 0) << named.err;
    std::string region;
    // The name is a C string, so it is compared by its characters; EXPECT_EQ would compare two
    // addresses.
    EXPECT_STREQ(carriedBy(path("viewer"), region).exportName, "NOTES.TXT");
    // The stamped viewer is run here, so the name is seen in what the program itself says and not
    // only in its bytes.
    EXPECT_NE(run({path("viewer"), "--help"}).out.find("writes it as NOTES.TXT in the\n"),
              std::string::npos);
    EXPECT_NE(readFile(path("viewer")).find("All done, NOTES.TXT Created in current dir."),
              std::string::npos);
    // A name with a folder in it is refused together with one that is too long: the export is a
    // single file, and neither a dot at the front nor a slash has a place in its name.
    EXPECT_EQ(docpack({text, "--export-name=../notes", "--check"}).err,
              "docpack: --export-name takes a DOS name (8 letters, digits, - or _ at most, a dot "
              "and 3 more), not ../notes; see docpack --help\n");
    // The names of devices are recognised in small letters too, and with an extension behind them.
    EXPECT_EQ(docpack({text, "--export-name=lpt0.txt", "--check"}).err,
              "docpack: --export-name: lpt0.txt is the name of a device (as are CON, PRN, AUX, "
              "NUL, COM0 to COM9 and LPT0 to LPT9), not of a file; see docpack --help\n");
    // More than 100,000 bytes cannot fit one viewer of 65,536, so the split below makes at least
    // two parts and has to number their exports.
    std::string large;
    while (large.size() < 100000) large += "A line of a text too large for one viewer.\n\n";
    // The part's number goes before the dot: NOTEBOOK-1 has 10 characters where 8 are allowed.
    // ASCII-1, used further down, has 7 and fits.
    const Ran split = docpack({file("large.txt", large), "--split", "--export-name=NOTEBOOK.TXT",
                               "-o", path("book"), "--base", VIEWER});
    EXPECT_EQ(split.status, 1);
    EXPECT_EQ(split.err,
              "docpack: --export-name: part 1 would export to NOTEBOOK-1.TXT, which is no DOS "
              "name (8 letters, digits, - or _ at most, a dot and 3 more); give a shorter name\n");
    // The name is refused before the first part is written, so not even part 1 is there.
    EXPECT_FALSE(fs::exists(path("book-1")));
    // A part's words go out as any viewer's and come back naming each part's own file.
    ASSERT_EQ(docpack({path("large.txt"), "--split", "-o", path("book"), "--base", VIEWER}).status,
              0);
    // The words are taken from part 2, whose export is ASCII-2.DOX, but they go out with
    // ASCII.DOX. Otherwise a file of words edited from one part would give that part's name to the
    // others.
    ASSERT_EQ(docpack({"--words", path("book-2"), path("words.txt")}).status, 0);
    EXPECT_NE(readFile(path("words.txt")).find("\"All done, ASCII.DOX Created in current dir.\""),
              std::string::npos);
    ASSERT_EQ(docpack({path("large.txt"), "--split", "--words-from", path("words.txt"), "-o",
                       path("again"), "--base", VIEWER})
                  .status,
              0);
    // The number makes the sentence two characters longer, 45 instead of 43, and the viewers say
    // the shorter form that ends after Created.
    EXPECT_NE(readFile(path("again-1")).find("All done, ASCII-1.DOX Created."), std::string::npos);
    EXPECT_NE(readFile(path("again-2")).find("All done, ASCII-2.DOX Created."), std::string::npos);
}

// The viewer's own words go out as a source to edit and come back in the author's language,
// each filled to its place; what does not fit a place is refused with the place and its width.
TEST_F(ToolTest, TheViewersWordsGoOutAsASourceAndComeBackInTheAuthorsLanguage) {
    const std::string text = file("doc.txt", "Notatki\n");
    ASSERT_EQ(docpack({"--words", VIEWER, path("english.txt")}).status, 0);
    const std::string english = readFile(path("english.txt"));
    // A line of the source holds the place's name, its width and its text in quotes. Searching
    // with the line ends on both sides makes sure that the whole line matches and not a piece of a
    // longer one.
    EXPECT_NE(english.find("\nstart-up 80 \"Mouse Autodetection - Please wait...\"\n"),
              std::string::npos);
    // The blanks belong to the text: End of Search! has 14 characters, and two blanks on either
    // side fill the 18 of the place.
    EXPECT_NE(english.find("\nsearch-ended 18 \"  End of Search!  \"\n"), std::string::npos);
    // Given back as they are, they are no words of the author's: the viewer is as without them.
    ASSERT_EQ(
        docpack({text, "--words-from", path("english.txt"), "-o", path("same"), "--base", VIEWER})
            .status,
        0);
    ASSERT_EQ(docpack({text, "-o", path("plain"), "--base", VIEWER}).status, 0);
    // The comparison stands inside EXPECT_TRUE because EXPECT_EQ would print both programs in full
    // when they differ.
    EXPECT_TRUE(readFile(path("same")) == readFile(path("plain")));
    EXPECT_EQ(docpack({"--words", VIEWER, path("english.txt")}).err,
              "docpack: " + path("english.txt") +
                  " is there already: not overwritten (--force overwrites)\n");

    // Three places are given and the others left out. The first two are shorter than their places,
    // to see them filled, and the farewell holds %s, which has to become the title of the text.
    const std::string polish = file("polish.txt",
                                    "# the author's own\n"
                                    "search-ended 18 \"Koniec szukania!\"\n"
                                    "no-chosen 2 \"N\"\n"
                                    "farewell 80 \"|07Dzi\xC4\x99kujemy: |15%s|07.\"\n");
    const Ran made =
        docpack({text, "--words-from=" + polish, "-o", path("viewer"), "--base", VIEWER});
    ASSERT_EQ(made.status, 0) << made.err;
    std::string region;
    // The document is plain ASCII, so it is the one accented letter in the farewell that asks for
    // page 852: the words count in the choice of the page as the text does.
    EXPECT_EQ(carriedBy(path("viewer"), region).codePage, CodePage::cp852);
    ASSERT_EQ(docpack({"--words", path("viewer"), path("back.txt")}).status, 0);
    const std::string back = readFile(path("back.txt"));
    // Koniec szukania! has 16 characters and gets one blank on each side to fill 18. The single N
    // of the next check gets its one blank behind it, and the start-up line, which the author left
    // out, stays in English.
    EXPECT_NE(back.find("\nsearch-ended 18 \" Koniec szukania! \"\n"), std::string::npos);
    EXPECT_NE(back.find("\nno-chosen 2 \"N \"\n"), std::string::npos);
    EXPECT_NE(back.find("\nstart-up 80 \"Mouse Autodetection - Please wait...\"\n"),
              std::string::npos);
    ASSERT_EQ(docpack({"--pictures", path("viewer"), path("pictures")}).status, 0);
    // The %s has become Notatki, the text's first line, which is its title as none was given.
    EXPECT_EQ(readFile(path("pictures/farewell.txt")), "|07Dzi\xC4\x99kujemy: |15Notatki|07.\n");

    std::string manyCodes;
    // Each code takes 3 bytes and no column, so 54 of them make 162 bytes with nothing to see. The
    // text passes the limit of 44 characters and fails on the 160 bytes a place holds, which shows
    // that the two limits are checked apart.
    for (int i = 0; i < 54; ++i) manyCodes += "|07";
    // A message is given from its place on. Mistakes about an entry as a whole are told at column
    // 1 of its line, while a single wrong character is told where it stands: the snowman is the
    // 17th character of its line, counted with the name and the width before it.
    const struct {
        std::string line, message;
    } refused[] = {
        {"yes-chosen 3 \"TAK!\"",
         ":1:1: the answer yes, chosen (yes-chosen) shows at most 3 characters; this text "
         "shows 4"},
        {"start-upp 80 \"x\"",
         ":1:1: no place of the viewer's words is named \"start-upp\" (docpack --words writes "
         "them all)"},
        {"start-up 80 x", ":1:14: a place's text stands between quotes, to the end of the line"},
        {"farewell 80 \"Bye\"", ":1:1: farewell holds %s once, where the title goes"},
        {"export-done 44 \"|99x\"",
         ":1:1: | begins a colour code: two digits, 00 to 15 a colour, 16 blinking"},
        {"start-up 80 \"a\"\nstart-up 80 \"b\"", ":2:1: start-up is given twice (first on line 1)"},
        {"start-up 80 \"ok \xE2\x98\x83\"", ":1:17: this character has no code page 437 form"},
        {"export-done 44 \"" + manyCodes + "\"",
         ":1:1: this text takes 162 bytes with its colour codes, and a place holds 160"},
    };
    for (const auto& c : refused) {
        const std::string words = file("bad.txt", c.line + "\n");
        const Ran ran = docpack({text, "--words-from", words, "-o", path("bad"), "--base", VIEWER});
        EXPECT_EQ(ran.status, 1) << c.line;
        // The message is searched for and not compared with the whole output, so other lines may
        // stand around it, but it has to be there to its line end.
        EXPECT_NE(ran.err.find(words + c.message + "\n"), std::string::npos) << ran.err;
        EXPECT_FALSE(fs::exists(path("bad"))) << c.line;
    }
}

TEST_F(ToolTest, AStampedViewerDiffersFromItsBaseOnlyInTheRegion) {
    ASSERT_EQ(docpack({file("doc.txt", "hello\n"), "-o", path("viewer"), "--base", VIEWER}).status,
              0);
    const std::string base = readFile(VIEWER), made = readFile(path("viewer"));
    ASSERT_EQ(base.size(), made.size());
    const std::string marker(DOCUMENT_REGION_MARKER, documentRegionMarkerSize);
    const std::string pictureMarker(PICTURE_REGION_MARKER, pictureRegionMarkerSize);
    // As with the pictures, the marker ends its region. Both offsets are taken from the base, and
    // serve for the made viewer too because stamping changes no size and moves nothing.
    const size_t region = base.find(marker) + marker.size() - documentRegionSize;
    const size_t pictures = base.find(pictureMarker) + pictureMarker.size() - pictureRegionSize;
    for (size_t i = 0; i < base.size(); ++i)
        if ((i < region || i >= region + documentRegionSize) &&
            (i < pictures || i >= pictures + pictureRegionSize)) {
            // The check is fatal so that one shifted byte stops the loop at its offset instead of
            // reporting nearly every byte of the program. The equal sizes asserted above keep the
            // index valid in both files.
            ASSERT_EQ(base[i], made[i]) << i;
        }
    struct stat info {};
    stat(path("viewer").c_str(), &info);
    // The mask leaves the permission bits without the file's type. The run bits have to be there,
    // or the viewer could not be started.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

// The build tree's docpack stamps the stripped release base, as docpack.html and docpack.exe
// do: no debugging information and no path of the machine that built it.
TEST_F(ToolTest, TheBuildTreesDocpackMakesReleaseViewers) {
    // No --base is given here, so docpack picks the base itself. The second run names the release
    // viewer, and the two results have to be equal byte for byte.
    ASSERT_EQ(docpack({file("doc.txt", "hello\n"), "-o", path("viewer")}).status, 0);
    ASSERT_EQ(docpack({path("doc.txt"), "-o", path("release"), "--base", RELEASE_VIEWER}).status,
              0);
    const std::string made = readFile(path("viewer"));
    EXPECT_TRUE(made == readFile(path("release")));
    // An ELF file that carries debugging information holds the name of that section as plain text
    // in its table of section names, so a search through the bytes is enough.
    EXPECT_EQ(made.find(".debug_info"), std::string::npos);
    // The sanitizers keep their own record of every source file, by its path.
#ifndef VIEWER_SANITIZED
    const std::string sourceDir = std::filesystem::path(DATA_DIR).parent_path().string();
    EXPECT_EQ(made.find(sourceDir), std::string::npos) << "the build's path " << sourceDir;
#endif
}

// The parts of a split are written all or not at all: a part that cannot be written (a folder
// where it goes) is found before any is replaced, and every old part stays as it was.
TEST_F(ToolTest, ASplitThatCannotWriteAPartReplacesNone) {
    std::string lines;
    // These 5,000 lines hold 43,890 characters, and at 5 bytes a line the document needs another
    // 25,000. That makes 68,890, a little over the 65,536 of one viewer, so the text makes two
    // parts.
    for (int i = 0; i < 5000; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string text = file("long.txt", lines);
    ASSERT_EQ(docpack({text, "--split", "-o", path("long")}).status, 0);
    const std::string firstPart = readFile(path("long-1"));
    ASSERT_FALSE(firstPart.empty());
    fs::remove(path("long-2"));
    // A folder takes the place of part 2. Part 1 is left writable, so a docpack that replaced the
    // parts one by one would have changed it before it met the folder.
    fs::create_directories(path("long-2"));
    // The extra first line gives the new part 1 other contents than the old. With the same text, a
    // part 1 that had been replaced would look untouched.
    const Ran again =
        docpack({file("other.txt", "other\n" + lines), "--split", "-o", path("long")});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "docpack: " + path("long-2") + " is not a regular file\n");
    EXPECT_TRUE(readFile(path("long-1")) == firstPart);
    std::string left;
    for (const auto& entry : fs::directory_iterator(dir))
        left += entry.path().filename().string() + " ";
    // An unfinished part lies beside its place under a name that starts with a dot and the
    // viewer's name, so no such name may be left in the folder.
    EXPECT_EQ(left.find(".long"), std::string::npos) << left;
}

// Any signal that ends docpack while it writes takes what it has not finished with it: here
// both parts of a split, caught beside their places, the first complete and the second in its
// last write.
struct SignalMidWriteTest : ToolTest, testing::WithParamInterface<int> {};

TEST_P(SignalMidWriteTest, LeavesNothingBehind) {
    const int signal = GetParam();
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string text = file("long.txt", lines), stalled = path("stalled");
    // The child is forked here and not started with run(), because the test has to watch it while
    // it works and send it a signal at a chosen moment.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The variables are set after the fork and so reach only docpack. The library is loaded
        // ahead of the C library, and the path in STALL_MARK is the file whose appearance the
        // parent waits for.
        setenv("LD_PRELOAD", STALL_FSYNC_LIBRARY, 1);
        setenv("STALL_FSYNC", "2", 1);
        setenv("STALL_MARK", stalled.c_str(), 1);
        // A sanitized docpack would refuse a library loaded before its own runtime.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // The option is added behind whatever the caller had set, so the sanitizer settings of the
        // test run still reach docpack.
        setenv("ASAN_OPTIONS",
               (std::string(asan == nullptr ? "" : asan) + ":verify_asan_link_order=0").c_str(), 1);
        execl(DOCPACK, DOCPACK, text.c_str(), "--split", "-o", path("long").c_str(), nullptr);
        // Reached only when execl fails. _exit ends the child without running the exit handlers or
        // writing out the buffers it copied from the test process, which would otherwise happen
        // twice.
        _exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The wait ends in one of three ways: the mark appears, docpack ends by itself, or 30 seconds
    // pass. WNOHANG makes waitpid answer 0 at once while the child still runs, so the loop can
    // look at the mark again.
    while (!fs::exists(stalled) && waitpid(pid, &status, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Lists the parts being written, cut to 8 characters: .long-1- is exactly that long, and the
    // cut drops the rest of the name, which the test does not know. The names are sorted because a
    // folder is read in no fixed order.
    const auto unfinished = [this] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind(".long-", 0) == 0)
                names.push_back(entry.path().filename().string().substr(0, 8));
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(unfinished(), (std::vector<std::string>{".long-1-", ".long-2-"}));
    kill(pid, signal);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The process must have ended by the signal itself, not by an exit with some status, so that
    // whoever started docpack sees what ended it. This has to hold although docpack clears its
    // unfinished files away first.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(unfinished(), std::vector<std::string>{});
    // Part 1 was complete when the signal came, but it had not been moved to its place: a split
    // puts none of its parts there before the others are ready.
    EXPECT_FALSE(fs::exists(path("long-1")));
}

// The default action of each of these signals ends a process. The cases are numbered from 0, and
// the number becomes part of the test's name, which is where the slash that SetUp replaces comes
// from.
INSTANTIATE_TEST_SUITE_P(ToolTest, SignalMidWriteTest,
                         testing::Values(SIGINT, SIGTERM, SIGALRM, SIGUSR1, SIGXFSZ, SIGRTMIN + 3));

// A file-size limit (ulimit -f) is a write error like a full disk: told, the old files as
// they were, nothing left beside them; for one viewer and for the parts of a split.
TEST_F(ToolTest, AFileSizeLimitIsAWriteErrorThatLeavesNothing) {
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string text = file("long.txt", lines), small = file("small.txt", "hello\n");
    // Both outputs exist beforehand with known contents, so that a half-written viewer put in
    // their place would be seen.
    const std::string old = file("out", "the old viewer\n"), oldPart = file("book-1", "part\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{small, "-o", old}, {text, "--split", "-o", path("book")}}) {
        // The limit is set in a shell of its own and so touches neither the tests nor later runs.
        // POSIX counts it in blocks of 512 bytes, which makes 512,000 bytes. exec puts docpack in
        // the shell's place, so the status is docpack's own.
        std::string command = "ulimit -f 1000; exec " DOCPACK;
        for (const std::string& arg : args) command += " '" + arg + "'";
        const Ran ran = run({"sh", "-c", command});
        EXPECT_EQ(ran.status, 1) << command;
        // The words after the colon are the system's text for EFBIG, the error a write gives at
        // the limit. Ending with status 1 also means that SIGXFSZ, which comes with that error and
        // would by default end the process, did not do so.
        EXPECT_NE(ran.err.find(": File too large\n"), std::string::npos) << ran.err;
        EXPECT_EQ(readFile(old), "the old viewer\n");
        EXPECT_EQ(readFile(oldPart), "part\n");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string()[0] == '.') left.push_back(entry.path().string());
        EXPECT_EQ(left, std::vector<std::string>{}) << command;
    }
}

// What docpack says cannot be heard on a closed pipe; that must not undo what it did.
TEST_F(ToolTest, AReportNobodyReadsChangesNoSuccess) {
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "line " + std::to_string(i) + "\n\n";
    const std::string text = file("long.txt", lines);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The reading end is closed before the fork, so neither process holds it and the first write
    // to the pipe fails at once. Closed later, there would be a moment in which the write could
    // still succeed.
    close(report[0]);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(report[1], STDERR_FILENO);
        // An ignored signal stays ignored across exec, so leaving it as the test has it would hide
        // the case. With the default action a write to the closed pipe ends a program that does
        // nothing about it.
        std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it, not as this test runs
        execl(DOCPACK, DOCPACK, text.c_str(), "--split", "-o", path("book").c_str(), nullptr);
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A normal exit with 0 is asked for: death by SIGPIPE or a status that tells of the lost
    // report would both fail here, although the two parts were written.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::exists(path("book-1")));
    EXPECT_TRUE(fs::exists(path("book-2")));
}

// A name that promises something docpack does not write (a document, a picture, an archive of
// another kind, a script) is refused with the name that makes what was meant; nothing is
// written. The names docpack does make stay its own, whatever their case.
TEST_F(ToolTest, ANameThatPromisesAnotherKindOfFileIsRefused) {
    const std::string text = file("notes.txt", "Field Notes\n");
    // The expected words begin after the file's name. Those for .ANS show that the extension is
    // recognised in capitals and repeated as the author wrote it; the short ones check only the
    // start of the message.
    const struct {
        std::string name, says;
    } refused[] = {
        {"notes.pdf", "names a document (.pdf); docpack writes a viewer"},
        {"art.ANS",
         "names a picture (.ANS); docpack writes a viewer: NAME (a Linux program), "
         "NAME.exe (a Windows program) or NAME.html (a web page), and docpack "
         "--pictures --format=ans VIEWER FOLDER writes a viewer's pictures"},
        {"art.xb", "names a picture (.xb)"},
        {"art.bin", "names a picture (.bin)"},
        {"book.tar", "names an archive docpack does not make (.tar); " + path("book") +
                         ".tar.gz is a gzip tar of the Linux viewer, " + path("book") +
                         ".zip a zip of the Windows one"},
        {"book.gz", "names an archive docpack does not make (.gz); " + path("book") + ".tar.gz"},
        {"run.sh", "names a shell script; the Linux viewer is a program of its own: " +
                       path("run") + " (or " + path("run") + ".tar.gz to hand it on)"},
    };
    for (const auto& c : refused) {
        // A good text and a good base are given, so the name is the only thing that can be
        // refused.
        const Ran ran = docpack({text, "-o", path(c.name), "--base", VIEWER});
        EXPECT_EQ(ran.status, 1) << c.name;
        EXPECT_NE(ran.err.find("docpack: " + path(c.name) + " " + c.says), std::string::npos)
            << ran.err;
        EXPECT_FALSE(fs::exists(path(c.name))) << c.name;
    }
    // The first two names differ only in case, and the third has no extension, which makes it a
    // plain Linux viewer.
    for (const char* made : {"book.tar.gz", "BOOK.TAR.GZ", "notes"})
        EXPECT_EQ(docpack({text, "-o", path(made)}).status, 0) << made;
}

// An archive keeps a Linux viewer's run bit on its way to a reader: tar and unzip give back
// the viewers that -o NAME and -o NAME.exe write, mode 755, the parts of a split all in one.
TEST_F(ToolTest, ArchivesHoldTheViewersWithTheirRunBit) {
    const std::string text = file("book.txt", "Field Notes\n\nThe heron came back at dusk.\n");
    ASSERT_EQ(docpack({text, "-o", path("book")}).status, 0);
    ASSERT_EQ(docpack({text, "-o", path("book.exe")}).status, 0);
    ASSERT_EQ(docpack({text, "-o", path("book.tar.gz")}).status, 0);
    ASSERT_EQ(docpack({text, "-o", path("book.zip")}).status, 0);
    fs::create_directories(path("tar"));
    fs::create_directories(path("zip"));
    ASSERT_EQ(run({"tar", "-xzf", path("book.tar.gz"), "-C", path("tar")}).status, 0);
    ASSERT_EQ(run({"unzip", "-q", path("book.zip"), "-d", path("zip")}).status, 0);
    // Each archive is compared with the file that docpack writes directly under the name of its
    // member, so the viewer in an archive is the same program to the last byte.
    for (const auto& [unpacked, made] :
         {std::pair{path("tar/book"), path("book")}, {path("zip/book.exe"), path("book.exe")}}) {
        EXPECT_TRUE(readFile(unpacked) == readFile(made)) << unpacked;
        struct stat info {};
        stat(unpacked.c_str(), &info);
        EXPECT_EQ(info.st_mode & 0777, 0755u) << unpacked;
    }
    // The same text makes the same archive.
    ASSERT_EQ(docpack({text, "-o", path("again.tgz")}).status, 0);
    // The member is named after the archive without its suffix, so again.tgz and again.tar.gz both
    // hold a file called again. The hashes below can therefore agree; they are taken of the tar
    // inside the compression.
    EXPECT_EQ(run({"sh", "-c", "gzip -dc '" + path("again.tgz") + "' | tar -t"}).out, "again\n");
    ASSERT_EQ(docpack({text, "-o", path("again.tar.gz")}).status, 0);
    EXPECT_EQ(run({"sh", "-c", "gzip -dc '" + path("again.tar.gz") + "' | sha256sum"}).out,
              run({"sh", "-c", "gzip -dc '" + path("again.tgz") + "' | sha256sum"}).out);

    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "line " + std::to_string(i) + "\n";
    const Ran split = docpack({file("long.txt", lines), "--split", "-o", path("long.tar.gz")});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_NE(split.err.find("viewers: long-1 to long-2 in " + path("long.tar.gz")),
              std::string::npos)
        << split.err;
    // The members stand at the top of the archive, without the folders of the path given to -o.
    // The parts exist only in there: none is written beside the archive.
    EXPECT_EQ(run({"tar", "-tzf", path("long.tar.gz")}).out, "long-1\nlong-2\n");
    EXPECT_FALSE(fs::exists(path("long-1")));

    // A .tar.gz stands for a Linux viewer, so it contradicts --target=windows and the message
    // names both sides. A .zip can hold a Windows program or a web page, which is why the web
    // target below is taken and the Linux one is not.
    const Ran windowsTar = docpack({text, "--target=windows", "-o", path("w.tar.gz")});
    EXPECT_EQ(windowsTar.status, 1);
    EXPECT_EQ(windowsTar.err, "docpack: --target windows makes a Windows program, but " +
                                  path("w.tar.gz") +
                                  " names a gzip tar of a Linux program; name it for one of "
                                  "them, or leave --target out\n");
    const Ran webZip = docpack({text, "--target=web", "-o", path("w.zip")});
    EXPECT_EQ(webZip.status, 0) << webZip.err;
    EXPECT_EQ(run({"unzip", "-Z1", path("w.zip")}).out, "w.html\n");
    const Ran arm64Zip = docpack({text, "--target=linux-arm64", "-o", path("a.zip")});
    EXPECT_EQ(arm64Zip.status, 1);
    EXPECT_NE(arm64Zip.err.find(" names a zip of Windows programs or web pages"), std::string::npos)
        << arm64Zip.err;
}

// A Windows viewer is signed after docpack made it, as the README tells: osslsigncode signs it
// with a throw-away certificate and verifies it; docpack still reads it, and refuses it as a
// base, since stamping would break the signature.
TEST_F(ToolTest, AViewerSignedAfterwardsVerifiesAndIsNoBase) {
    const std::string text = file("notes.txt", "Field Notes\n\nThe heron came back.\n");
    ASSERT_EQ(docpack({text, "-o", path("notes.exe")}).status, 0);
    // The certificate signs itself, so it can be given to the verification as its own authority.
    // -nodes leaves the key without a passphrase, which signing would otherwise stop to ask for.
    const Ran certificate =
        run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("key.pem"),
             "-out", path("cert.pem"), "-days", "1", "-subj", "/CN=docviewer test"});
    ASSERT_EQ(certificate.status, 0) << certificate.err;
    const Ran sign =
        run({"osslsigncode", "sign", "-certs", path("cert.pem"), "-key", path("key.pem"), "-n",
             "Field Notes", "-in", path("notes.exe"), "-out", path("signed.exe")});
    ASSERT_EQ(sign.status, 0) << sign.out << sign.err;
    const Ran verify =
        run({"osslsigncode", "verify", "-CAfile", path("cert.pem"), "-in", path("signed.exe")});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    // The verification looks at the program: one byte changed fails it.
    std::string changed = readFile(path("signed.exe"));
    // One bit in the middle of the file is turned over and the size stays the same. If this copy
    // verified too, the success above would say nothing about the program.
    changed[changed.size() / 2] ^= 1;
    std::ofstream(path("changed.exe"), std::ios::binary) << changed;
    EXPECT_NE(
        run({"osslsigncode", "verify", "-CAfile", path("cert.pem"), "-in", path("changed.exe")})
            .status,
        0);
    // Signing leaves the text readable. Only the use as a base is refused, since that would change
    // bytes the signature covers.
    EXPECT_EQ(docpack({"--extract", path("signed.exe")}).out, readFile(text));
    const Ran asBase = docpack({text, "--base", path("signed.exe"), "-o", path("again.exe")});
    EXPECT_EQ(asBase.status, 1);
    EXPECT_EQ(asBase.err, "docpack: " + path("signed.exe") +
                              " is signed, and stamping the text into it would break its "
                              "signature; give the unsigned base, and sign the viewer docpack "
                              "makes\n");
    EXPECT_FALSE(fs::exists(path("again.exe")));
}

TEST_F(ToolTest, ABaseThatIsNoViewerIsRefused) {
    const std::string text = file("doc.txt", "hello\n");
    const std::string viewer = readFile(VIEWER);
    const std::string marker(DOCUMENT_REGION_MARKER, documentRegionMarkerSize);
    // Both copies are changed in place and keep the viewer's size and layout. One bit turned over
    // in the marker's sixth byte leaves no marker to find; a second marker written over other
    // bytes leaves two, and docpack could not tell which region is meant.
    std::string unmarked = viewer, twice = viewer;
    unmarked[unmarked.find(marker) + 5] ^= 1;
    // A second marker where the first region's text goes.
    twice.replace(twice.find(marker) - 100000, marker.size(), marker);
    struct Case {
        std::string base, problem;
    };
    const Case cases[] = {
        {file("plain", std::string(300000, 'x')), "not a viewer: no program docpack knows"},
        {file("unmarked", unmarked), "not a viewer: no document region"},
        {file("twice", twice), "not a viewer: more than one document region marker"},
    };
    for (const Case& c : cases) {
        const Ran made = docpack({text, "-o", path("out"), "--base", c.base});
        EXPECT_EQ(made.status, 1) << c.problem;
        EXPECT_EQ(made.err, "docpack: " + c.base + " is " + c.problem + "\n");
        EXPECT_FALSE(fs::exists(path("out")));
        // Reading a viewer has to refuse the same files in the same words as stamping one.
        const Ran extracted = docpack({"--extract", c.base});
        EXPECT_EQ(extracted.status, 1);
        EXPECT_EQ(extracted.err, "docpack: " + c.base + " is " + c.problem + "\n");
    }
}

TEST_F(ToolTest, WrapFoldsLongLinesAtWords) {
    const std::string words =
        "The ferryman will not cross while the bell on the far bank is silent, so pull the rope "
        "three times.";
    // A word of 90 letters is longer than a line and has no blank to break at. It is cut after 80,
    // and the remaining 10 letters go on the next line with the word that follows.
    const std::string longWord = std::string(90, 'w') + " end";
    const Ran check =
        docpack({"--check", "--wrap", file("long.txt", words + "\n" + longWord + "\n")});
    EXPECT_EQ(check.status, 0) << check.err;
    ASSERT_EQ(docpack({"--wrap", path("long.txt"), "-o", path("viewer"), "--base", VIEWER}).status,
              0);
    // The first line breaks after pull, at 77 characters: the blank and the next word would make
    // 81. The blank at the break is dropped, not carried to the next line.
    EXPECT_EQ(docpack({"--extract", path("viewer")}).out,
              "The ferryman will not cross while the bell on the far bank is silent, so pull\n"
              "the rope three times.\n" +
                  std::string(80, 'w') + "\n" + std::string(10, 'w') + " end\n");
}

TEST_F(ToolTest, ExactlyTheLargestDocumentFits) {
    // 13,106 empty lines make a blob of exactly 65,536 bytes.
    const std::string fits = std::string(13106, '\n');
    // Each empty line takes 5 bytes, which makes 65,530, and the 6 bytes of the document besides
    // its lines bring it to the limit exactly.
    EXPECT_EQ(docpack({file("fits.txt", fits), "-o", path("viewer"), "--base", VIEWER}).status, 0);
    // One character on the first line makes 65,537. The place told is the last line, 13,106,
    // because that is where the document runs over, not where the character was added.
    const Ran tooBig = docpack({file("big.txt", "x" + fits), "-o", path("big"), "--base", VIEWER});
    EXPECT_EQ(tooBig.status, 1);
    EXPECT_EQ(
        tooBig.err.substr(0, tooBig.err.find('\n') + 1),
        path("big.txt") + ":13106:1: the text does not fit one viewer; reading stopped here\n");
}

TEST_F(ToolTest, CheckSaysWhatAViewerWouldCarry) {
    const Ran ran = docpack({"--check", file("doc.txt", "one\n\nthree\n")});
    EXPECT_EQ(ran.status, 0);
    // The 29 bytes of the blob are the 8 characters of one and three, 5 bytes for each of the 3
    // lines and 6 for the whole, which leaves 65,507 of 65,536. The empty line counts as a line,
    // and the title is the first line with text.
    EXPECT_EQ(ran.out,
              path("doc.txt") +
                  ":\n  lines         3\n  empty lines   1\n  longest line  5 characters (line 3)\n"
                  "  blob          29 bytes\n  room left     65,507 of 65,536 bytes\n"
                  "  code page     437 (United States), which has every character\n"
                  "  title         one (line 1)\n"
                  "  menu picture  made for the text\n"
                  "  closing       made for the text\n"
                  "  farewell      \"|07Thank you for reading |15one|07.\"\n");
    // With a base, or a target's, that base is checked whole as making a viewer checks it.
    const Ran withBase = docpack({"--check", path("doc.txt"), "--base", VIEWER});
    EXPECT_EQ(withBase.status, 0) << withBase.err;
    // With a base the report is the same with one line more, so cutting it at the length of the
    // plain report leaves just that line.
    EXPECT_EQ(withBase.out.substr(ran.out.size()),
              "  base          " VIEWER ", for linux-x86_64 (a Linux program), whole and sealed\n");
    EXPECT_EQ(docpack({"--check", path("doc.txt"), "--target", "web"}).out.substr(ran.out.size()),
              "  base          " WEB_VIEWER ", for web (a web page), whole and sealed\n");
    const Ran notABase = docpack({"--check", path("doc.txt"), "--base", path("doc.txt")});
    EXPECT_EQ(notABase.status, 1);
    EXPECT_EQ(notABase.err,
              "docpack: " + path("doc.txt") + " is not a viewer: no program docpack knows\n");
    // The base is judged before the report is written, so a refusal comes without half a report on
    // standard output.
    EXPECT_EQ(notABase.out, "");
    EXPECT_EQ(docpack({"--check", path("doc.txt"), "-o", path("x")}).err,
              "docpack: -o goes with making a viewer; see docpack --help\n");
}

TEST_F(ToolTest, UsageErrorsHelpAndVersion) {
    // Each of these is a mistake in the command line and gives status 2, where a refused text,
    // base or output gives 1. The first, an empty list, is docpack called with nothing; the last
    // is an option without its value.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"doc.txt"},
                                                 {"--frobnicate"},
                                                 {"a", "b", "-o", "c"},
                                                 {"--check", "--extract", "x"},
                                                 {"--extract", "v", "-o", "w"},
                                                 {"--pictures", "v"},
                                                 {"--extract", "v", "--menu", "m.txt"},
                                                 {"-o"}}) {
        const Ran ran = docpack(args);
        EXPECT_EQ(ran.status, 2) << testing::PrintToString(args);
        // One line, and where to look.
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
        EXPECT_NE(ran.err.find("see docpack --help"), std::string::npos) << ran.err;
    }
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(docpack({help}).status, 0);
        EXPECT_NE(docpack({help}).out.find("--pictures"), std::string::npos);
    }
    // Looking backwards from position 0 can find a match only at the very start, so a result of 0
    // means that the output begins with these words. The other tests use the same form.
    EXPECT_EQ(docpack({"--version"}).out.rfind("docpack ", 0), 0u);
}

TEST_F(ToolTest, TheViewerAnswersHelpAndVersionWithoutATerminal) {
    const Ran help = run({VIEWER, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: docviewer", 0), 0u);
    const Ran version = run({VIEWER, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("docviewer ", 0), 0u);
    const Ran wrong = run({VIEWER, "--frobnicate"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "docviewer: unexpected argument '--frobnicate'; see docviewer --help\n");
}

// Every viewer gives its document as text, for a screen reader, a pipe or grep: what docpack
// gives back of it, in the viewer's own script.
TEST_F(ToolTest, AViewerWritesItsDocumentAsTextWithoutATerminal) {
    const Ran own = run({VIEWER, "--text"});
    EXPECT_EQ(own.status, 0);
    // The viewer and docpack read the document with programs of their own, and both have to give
    // the same text.
    EXPECT_EQ(own.out, docpack({"--extract", VIEWER}).out);
    const std::string greek = std::string(LANGUAGES_DIR) + "/greek.txt";
    ASSERT_EQ(docpack({greek, "-o", path("greek"), "--base", VIEWER}).status, 0);
    const Ran text = run({path("greek"), "--text"});
    EXPECT_EQ(text.status, 0);
    // The document is carried in page 737 and written as UTF-8, so it equals the source file.
    EXPECT_EQ(text.out, readFile(greek));
    EXPECT_EQ(text.err, "");
}

TEST_F(ToolTest, TextFromStandardInputAndTypographyReplaced) {
    const Ran made = docpack({"-", "-o", path("viewer"), "--base", VIEWER},
                             "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 "
                             "done\xE2\x80\xA6\n");
    ASSERT_EQ(made.status, 0) << made.err;
    // A text from standard input is called <stdin> where another has its file's name. The dash
    // occurs twice and is told on one line with its count. One character may become several, as
    // the ellipsis becomes three dots, so a line can grow.
    EXPECT_EQ(made.err,
              "<stdin>: replaced U+2014 '\xE2\x80\x94' with '-', 2 times\n"
              "<stdin>: replaced U+201C '\xE2\x80\x9C' with '\"', 1 time\n"
              "<stdin>: replaced U+201D '\xE2\x80\x9D' with '\"', 1 time\n"
              "<stdin>: replaced U+2026 '\xE2\x80\xA6' with '...', 1 time\n");
    EXPECT_EQ(docpack({"--extract", path("viewer")}).out, "Caf\xC3\xA9 - \"quoted\" - done...\n");
    const Ran strict = docpack({"--strict", "--check", "-"}, "a \xE2\x80\x94 b\n");
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err,
              "<stdin>:1:3: character U+2014 '\xE2\x80\x94' has no code page 437 form (--strict "
              "refuses stand-ins)\n");
}

// Each problem is told once, with how often the text has it; the first twenty distinct ones,
// and how many more there are.
TEST_F(ToolTest, ManyProblemsAreToldAtOnce) {
    std::string text;
    for (int i = 0; i < 30; ++i) {
        std::string ideograph;
        appendUtf8(ideograph, static_cast<char32_t>(0x4E00 + i));
        text.append("bad ").append(ideograph).append(" line ").append(ideograph).append("\n");
    }
    const Ran ran = docpack({"--check", file("bad.txt", text)});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 21) << ran.err;
    EXPECT_NE(ran.err.find(path("bad.txt") +
                           ":20:5: character U+4E13 '\xE4\xB8\x93' has no code page 437 form "
                           "(2 times, the first here)\n"),
              std::string::npos)
        << ran.err;
    EXPECT_NE(ran.err.find(path("bad.txt") + ": and 10 more\n"), std::string::npos);
}

// An author starts from the pictures of any viewer, edits them and gives them back.
TEST_F(ToolTest, PicturesComeOutAsSourcesAndGoBackIn) {
    const Ran out = docpack({"--pictures", VIEWER, path("pictures")});
    ASSERT_EQ(out.status, 0) << out.err;
    const std::string menu = readFile(path("pictures/menu.txt"));
    EXPECT_NE(menu.find("D O X   D E P A R T M E N T !"), std::string::npos);
    EXPECT_EQ(readFile(path("pictures/farewell.txt")),
              "|14Thanks for choosing |12Z|15O|09R|07/|11Morvenhal!\n");
    // Given back unchanged, they make the base again, byte for byte.
    const std::string farewell = "|14Thanks for choosing |12Z|15O|09R|07/|11Morvenhal!";
    // This is the text that the viewer under test carries itself. With its own pictures and
    // farewell given back as well, stamping has to lead to the very same file.
    const std::string text =
        file("walk.txt", readFile(std::string(DATA_DIR) + "/walkthrough-long.txt"));
    ASSERT_EQ(
        docpack({text, "-o", path("same"), "--base", VIEWER, "--menu", path("pictures/menu.txt"),
                 "--closing", path("pictures/closing.txt"), "--farewell", farewell})
            .status,
        0);
    EXPECT_EQ(readFile(path("same")), readFile(VIEWER));

    std::string mine = menu;
    const size_t title = mine.find("D O X   D E P A R T M E N T !");
    // The new title is as long as the old one, 29 characters with its blanks, so the row keeps its
    // 80 cells and the frame around it stays in place.
    mine.replace(title, 29, "  M Y   O W N   N O T E S    ");
    file("mine.txt", mine);
    const Ran made = docpack({text, "-o", path("mine"), "--base", VIEWER, "--menu",
                              path("mine.txt"), "--farewell", "|10Goodbye from |15me"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(docpack({"--pictures", path("mine"), path("back")}).status, 0);
    EXPECT_NE(readFile(path("back/menu.txt")).find("M Y   O W N   N O T E S"), std::string::npos);
    // What the author did not give is made for the text, whatever the base had.
    EXPECT_NE(readFile(path("back/closing.txt")).find("made with docpack"), std::string::npos);
    EXPECT_EQ(readFile(path("back/farewell.txt")), "|10Goodbye from |15me\n");
    const Ran check = docpack({"--check", text, "--menu", path("mine.txt")});
    EXPECT_NE(check.out.find("  menu picture  "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("bytes, from " + path("mine.txt")), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("  closing       made for the text"), std::string::npos);
}

TEST_F(ToolTest, BadPicturesAndFarewellsAreRefusedWithTheirPlace) {
    ASSERT_EQ(docpack({"--pictures", VIEWER, path("pictures")}).status, 0);
    std::string menu = readFile(path("pictures/menu.txt"));
    const std::string text = file("doc.txt", "hello\n");
    // The menu's two choices are blanked with as many spaces as they had letters, 18 and 16. The
    // rows stay 80 cells wide, so the picture is well formed and fails only because it shows no
    // choices.
    std::string emptyChoices = menu;
    const size_t choice = emptyChoices.find("Use our own viewer");
    emptyChoices.replace(choice, 18, std::string(18, ' '));
    const size_t other = emptyChoices.find("Create ASCII DoX");
    emptyChoices.replace(other, 16, std::string(16, ' '));
    std::string wide = menu;
    wide.insert(wide.find("|\n", wide.find("glyphs")), " ");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--menu", file("empty.txt", emptyChoices)},
         path("empty.txt") + ":24:28: row 17 shows nothing in columns 27 to 54, where the menu "
                             "shows its choices\n"},
        {{"--closing", file("wide.txt", wide)},
         path("wide.txt") + ":8:1: a row has 80 cells between | marks; this one has 81\n"},
        {{"--farewell", "|99 too bright"},
         "docpack: --farewell: column 1: | begins a colour code: two digits, 00 to 15 a colour, 16 "
         "blinking\n"},
        {{"--menu", path("missing.txt")},
         "docpack: " + path("missing.txt") + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {text, "-o", path("out"), "--base", VIEWER};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran ran = docpack(args);
        EXPECT_EQ(ran.status, 1) << c.message;
        EXPECT_EQ(ran.err, c.message);
        EXPECT_FALSE(fs::exists(path("out")));
    }
}

TEST_F(ToolTest, ImgpackSaysWhereAPictureSourceIsWrong) {
    const std::string good = std::string(DATA_DIR) + "/exitscreen.txt";
    const std::string farewell = std::string(DATA_DIR) + "/farewell.txt";
    // imgpack takes the three sources, the platform and the file to write, in this order. Two
    // sources are good, so the message has to name the one that is not, and nothing may be
    // written.
    const Ran ran = run({IMGPACK, file("bad.txt", "glyphs\n|short|\n"), good, farewell,
                         "linux-x86_64", path("out.cpp")});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
              path("bad.txt") + ":2:1: a row has 80 cells between | marks; this one has 5\n");
    EXPECT_FALSE(fs::exists(path("out.cpp")));
    EXPECT_EQ(run({IMGPACK}).status, 2);
}

// -o writes only a regular file, never through it into something else.
TEST_F(ToolTest, AnOutputThatIsNoRegularFileIsRefusedUntouched) {
    const std::string text = file("doc.txt", "hello\n");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    fs::create_directory(path("folder"));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    // The empty braces fill the address with zeros. The copy of the path further down writes no
    // zero byte of its own, so these zeros are what end it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Bound through the folder's descriptor: a socket's path has 108 bytes, and the tests'
    // folder may lie deep in a long TMPDIR.
    const int folder = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string bound = "/proc/self/fd/" + std::to_string(folder) + "/socket";
    bound.copy(address.sun_path, bound.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(folder);
    const std::string socketPath = path("socket");
    std::vector<std::string> outputs = {path("fifo"), path("folder"), socketPath};
    // Root may make device nodes, and is the one whom /dev/null must be protected from.
    if (geteuid() == 0) {
        // Major 1 and minor 3 are the numbers of /dev/null on Linux. The node made here is the
        // test's own; the real one is tried as well, since both are ready at the time.
        ASSERT_EQ(mknod(path("device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        outputs.push_back(path("device"));
        outputs.push_back("/dev/null");
    }
    for (const std::string& output : outputs) {
        struct stat before {};
        lstat(output.c_str(), &before);
        const Ran ran = docpack({text, "-o", output, "--base", VIEWER});
        EXPECT_EQ(ran.status, 1) << output;
        EXPECT_EQ(ran.err, "docpack: " + output + " is not a regular file\n");
        struct stat after {};
        // lstat looks at the name itself. The same type and the same inode after the run mean that
        // the object was not replaced by a new file of its name.
        lstat(output.c_str(), &after);
        EXPECT_EQ(after.st_mode, before.st_mode) << output;
        EXPECT_EQ(after.st_ino, before.st_ino) << output;
    }
    close(sock);
    // A directory iterator equals the default one only when there is nothing left to read, so the
    // folder must be empty: no viewer may have been written into it.
    EXPECT_EQ(fs::directory_iterator(path("folder")), fs::directory_iterator());
}

TEST_F(ToolTest, TheTextOrTheBaseItselfIsNeverTheOutput) {
    const std::string text = file("self.txt", "precious\n");
    fs::copy_file(VIEWER, path("base"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The second case spells the same file in another way, so comparing the two names as strings
    // would not be enough to notice it.
    const Case cases[] = {
        {{text, "-o", text, "--base", VIEWER}, path("self.txt") + " is the text itself"},
        {{text, "-o", path("./self.txt"), "--base", VIEWER},
         path("./self.txt") + " is the text itself"},
        {{text, "-o", path("base"), "--base", path("base")},
         path("base") + " is the base viewer itself"},
    };
    for (const Case& c : cases) {
        const Ran ran = docpack(c.args);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, "docpack: " + c.message + ": not overwritten\n");
    }
    EXPECT_EQ(readFile(text), "precious\n");
    EXPECT_EQ(readFile(path("base")), readFile(VIEWER));
}

TEST_F(ToolTest, AnOwnLinkIsFollowedAndKeptAnotherUsersIsNot) {
    const std::string text = file("doc.txt", "through the link\n");
    fs::create_directory(path("real"));
    const std::string target = file("real/viewer", "old");
    // The link's target is relative and so is found from the folder the link lies in, not from the
    // one the test runs in.
    fs::create_symlink("real/viewer", path("link"));
    ASSERT_EQ(docpack({text, "-o", path("link"), "--base", VIEWER}).status, 0);
    // The link must still be a link, and the viewer is read from its target. An output moved over
    // the name given would have replaced the link and left old in the target.
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(docpack({"--extract", target}).out, "through the link\n");
    // What comes before has been checked for every user; the skip leaves out only the part that
    // needs root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only root can give a link to another user";
    // lchown changes the link itself, where chown would follow it to the viewer. 65534 is simply a
    // user other than the one who runs docpack.
    ASSERT_EQ(lchown(path("link").c_str(), 65534, 65534), 0);
    const Ran ran = docpack({text, "-o", path("link"), "--base", VIEWER});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
              "docpack: " + path("link") + " is a symbolic link of another user: not followed\n");
}

TEST_F(ToolTest, AFolderOrAnEndlessTextIsAClearError) {
    fs::create_directory(path("folder"));
    const std::string text = file("doc.txt", "hello\n");
    // The folder takes the place of each kind of input in turn: the text of a viewer, its base,
    // the viewer to extract and the text to check. The message is the same in each.
    const std::vector<std::vector<std::string>> uses = {
        {path("folder"), "-o", path("out"), "--base", VIEWER},
        {text, "-o", path("out"), "--base", path("folder")},
        {"--extract", path("folder")},
        {"--check", path("folder")},
    };
    for (const std::vector<std::string>& args : uses) {
        const Ran ran = docpack(args);
        EXPECT_EQ(ran.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(ran.err, "docpack: " + path("folder") + ": Is a directory\n");
    }
    // An endless text is converted only as far as a viewer could carry it, and read on, for a
    // while, only to say how large it is.
    const Ran endless =
        run({"sh", "-c", std::string("yes '' 2>/dev/null | ") + DOCPACK + " --check /dev/stdin"});
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err.substr(0, endless.err.find('\n') + 1),
              "/dev/stdin:13107:1: the text does not fit one viewer; reading stopped here\n");
    // Only the first digits of the size are compared, which leaves room for how far docpack reads
    // before it gives up counting.
    EXPECT_NE(endless.err.find("/dev/stdin: the text is more than 67,1"), std::string::npos)
        << endless.err;
    // So is one of nothing but what a viewer cannot carry.
    const Ran zeros = docpack({"--check", "/dev/zero"});
    EXPECT_EQ(zeros.status, 1);
    // Every byte is the same problem, so it is told once with its count and the output stays short
    // although the input has no end.
    EXPECT_EQ(zeros.err.rfind("/dev/zero:1:1: control character U+0000 cannot be shown; only tab "
                              "is allowed (65,531 times, the first here)\n"
                              "/dev/zero:1:65531: the text does not fit one viewer",
                              0),
              0u)
        << zeros.err;
    const Ran endlessLine =
        run({"sh", "-c", std::string("yes 2>/dev/null | tr -d '\\n' | ") + DOCPACK + " --check -"});
    EXPECT_EQ(endlessLine.status, 1);
    EXPECT_NE(endlessLine.err.find("reading stopped here"), std::string::npos) << endlessLine.err;
}

// The installed viewer is stripped; its regions survive, so it is a base like any other.
TEST_F(ToolTest, AStrippedViewerStillStampsAndCarriesItsText) {
    ASSERT_EQ(run({"strip", "-o", path("stripped"), VIEWER}).status, 0);
    // The stripped file must be smaller, or strip took nothing away and the rest of the test would
    // prove nothing.
    EXPECT_LT(fs::file_size(path("stripped")), fs::file_size(VIEWER));
    const std::string text = file("doc.txt", "stripped but whole\n");
    ASSERT_EQ(docpack({text, "-o", path("viewer"), "--base", path("stripped")}).status, 0);
    EXPECT_EQ(docpack({"--extract", path("viewer")}).out, "stripped but whole\n");
    ASSERT_EQ(docpack({"--pictures", path("viewer"), path("pictures")}).status, 0);
    EXPECT_NE(readFile(path("pictures/menu.txt")).find("Read it here"), std::string::npos);
}

// docpack picks the base for the machine a viewer is for, and refuses a base for another.
TEST_F(ToolTest, TheTargetChoosesTheBaseAndABaseForAnotherIsRefused) {
    const std::string text = file("doc.txt", "for another machine\n");
    // A header of 64 bytes with only the mark of an ELF file and the machine set. The byte that
    // tells 32 from 64 bits stays zero, so it is not the 64-bit program docpack needs.
    std::string elf(64, '\0');
    // E is a hexadecimal digit, so in one literal \x7fE would be read as a single escape. Two
    // literals keep the byte and the letters apart.
    elf.replace(0, 4,
                "\x7f"
                "ELF");
    elf[18] = 40;  // 32-bit ARM
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // In the last two cases no --target is given: the name after -o says what the viewer is for,
    // and the base is held against that. These two bases have only the first bytes of their kind,
    // which is enough to name it.
    const Case cases[] = {
        {{"-o", path("x"), "--target", "linux-arm64", "--base", VIEWER},
         std::string(VIEWER) + " is a viewer for linux-x86_64, not for linux-arm64"},
        {{"-o", path("x"), "--target", "linux-x86_64", "--base", file("arm32", elf)},
         path("arm32") + " is not a viewer: a 32-bit or big-endian program"},
        {{"-o", path("x.html"), "--base", file("program.exe", "MZ\x90")},
         path("program.exe") + " is a Windows program, not a viewer for web"},
        {{"-o", path("x.exe"), "--base", file("page.html", "<!DOCTYPE html><html>")},
         path("page.html") + " is a web page, not a viewer for windows"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {text};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran ran = docpack(args);
        EXPECT_EQ(ran.status, 1) << c.message;
        EXPECT_EQ(ran.err, "docpack: " + c.message + "\n");
    }
    EXPECT_EQ(docpack({text, "-o", path("x"), "--target", "amiga"}).status, 2);
    // The base of this machine is the viewer beside docpack.
    ASSERT_EQ(docpack({text, "-o", path("native"), "--target", "linux-x86_64"}).status, 0);
    // The first 20 bytes of an ELF file hold its identification, its type and its machine, so
    // equal ones mean a program for the same machine. The rest differs by the text.
    EXPECT_EQ(readFile(path("native")).substr(0, 20), readFile(VIEWER).substr(0, 20));
    if (!fs::exists(ARM64_VIEWER)) GTEST_SKIP() << "no " ARM64_VIEWER ": make arm64 builds it";
    const Ran arm = docpack({text, "-o", path("arm"), "--target", "linux-arm64"});
    ASSERT_EQ(arm.status, 0) << arm.err;
    // The machine stands in the two bytes from offset 18, low byte first. The cast is needed
    // because a plain char may be signed, and 183 would then compare as a negative number.
    EXPECT_EQ(static_cast<uint8_t>(readFile(path("arm"))[18]), 183);  // an aarch64 program
    EXPECT_EQ(docpack({"--extract", path("arm")}).out, "for another machine\n");
}

// -o NAME.exe makes a Windows viewer from the Windows base that make windows builds.
TEST_F(ToolTest, AnExeNameMakesAWindowsViewer) {
    if (!fs::exists(WINDOWS_VIEWER))
        GTEST_SKIP() << "no " WINDOWS_VIEWER ": make windows builds it";
    const Ran made = docpack({file("notes.txt", "notes for Windows\n"), "-o", path("notes.exe")});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(readFile(path("notes.exe")).substr(0, 2), "MZ");
    EXPECT_EQ(docpack({"--extract", path("notes.exe")}).out, "notes for Windows\n");
    // The text goes into room that the base already has, so the viewer is exactly as large as its
    // base, whatever the text's length.
    EXPECT_EQ(readFile(path("notes.exe")).size(), readFile(WINDOWS_VIEWER).size());
}

// A page names its language and its title as the author wrote them, whatever its code page
// lacks; made again from it in another page, it carries that page's font and is whole.
TEST_F(ToolTest, APageSaysItsLanguageAndItsTitleAsWritten) {
    if (!fs::exists(WEB_VIEWER)) GTEST_SKIP() << "no " WEB_VIEWER ": make web builds it";
    const std::string title =
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA";  // Łódź
    const Ran made = docpack({file("doc.txt", "plain\n"), "--codepage=437", "--title", title,
                              "--language=pl", "-o", path("pl.html")});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string page = readFile(path("pl.html"));
    // The title goes into the page's markup as UTF-8 and keeps its letters, although page 437,
    // forced here, lacks two of them for the viewer's screen.
    EXPECT_NE(page.find("<html lang=\"pl\""), std::string::npos);
    EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos);
    const Ran cyrillic = docpack({std::string(LANGUAGES_DIR) + "/russian.txt", "--base",
                                  path("pl.html"), "-o", path("ru.html")});
    ASSERT_EQ(cyrillic.status, 0) << cyrillic.err;
    EXPECT_EQ(docpack({"--extract", path("ru.html")}).out,
              readFile(std::string(LANGUAGES_DIR) + "/russian.txt"));
    // The base page says pl, but no --language was given for the new one, so it is en: the
    // language is not taken over from the base.
    EXPECT_NE(readFile(path("ru.html")).find("<html lang=\"en\""), std::string::npos);
    EXPECT_EQ(docpack({file("doc.txt", "x\n"), "--language=polish-", "--check"}).err,
              "docpack: --language takes a language tag (en, pl, pt-BR, sr-Latn), not polish-; "
              "see docpack --help\n");
}

TEST_F(ToolTest, AnHtmlNameMakesAWebPageTitledByItsText) {
    if (!fs::exists(WEB_VIEWER)) GTEST_SKIP() << "no " WEB_VIEWER ": make web builds it";
    // The first line is empty and the second has blanks at both ends, so the title shows how it is
    // chosen: the first line with text, trimmed, with <, > and & written as HTML entities. The
    // document itself keeps its blanks and its empty line.
    const std::string text = "\n  Caf\xC3\xA9 <notes> & more  \nsecond line\n";
    const Ran made =
        docpack({file("notes.txt", text), "--farewell", "|14So long", "-o", path("notes.html")});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string page = readFile(path("notes.html"));
    EXPECT_NE(page.find("<title>Caf\xC3\xA9 &lt;notes&gt; &amp; more</title>"), std::string::npos);
    EXPECT_EQ(docpack({"--extract", path("notes.html")}).out, text);
    ASSERT_EQ(docpack({"--pictures", path("notes.html"), path("pictures")}).status, 0);
    EXPECT_EQ(readFile(path("pictures/farewell.txt")), "|14So long\n");
    // Stamped again, the page carries the new text, with a farewell made for it.
    const Ran again = docpack(
        {file("other.txt", "other\n"), "--base", path("notes.html"), "-o", path("other.html")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(docpack({"--extract", path("other.html")}).out, "other\n");
    // --force is needed because the folder already holds the three files of the first page.
    ASSERT_EQ(docpack({"--pictures", "--force", path("other.html"), path("pictures")}).status, 0);
    EXPECT_EQ(readFile(path("pictures/farewell.txt")), "|07Thank you for reading |15other|07.\n");
    // A page that carries no viewer is named as such.
    const Ran refused =
        docpack({file("plain.txt", "x\n"), "--base",
                 file("page.html", "<!doctype html><p>hello</p>"), "-o", path("x.html")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "docpack: " + path("page.html") +
                  " is not a viewer: a page that does not embed exactly one program\n");
}

namespace {

// Takes the bytes by value and returns the changed copy, so that calls can be nested to change
// several bytes and the viewer they start from stays whole. The offset must lie within the string.
std::string withByte(std::string bytes, size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

uint64_t littleEndian(const std::string& bytes, size_t at, int size) {
    uint64_t value = 0;
    // Goes from the highest byte down and shifts each into place: the bytes 34 12 give 12 first
    // and then 1234. The cast to an unsigned byte keeps a value above 7F from filling the upper
    // bits with ones. A size of up to 8 fits the result.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The ELF viewer with the loaded segment that holds offset made writable (PF_W): its regions
// are then in data the program may change.
std::string writableRegions(std::string elf, size_t offset) {
    // In a 64-bit ELF header the 8 bytes at 20 hexadecimal give the offset of the program headers
    // and the 2 at 38 their number.
    const uint64_t headers = littleEndian(elf, 0x20, 8), count = littleEndian(elf, 0x38, 2);
    for (uint64_t i = 0; i < count; ++i) {
        const size_t at = headers + 56 * i;
        // Each header takes 56 bytes: the type at 0, the flags at 4, the offset in the file at 8
        // and the size in the file at 20 hexadecimal. Type 1 is a loaded segment and flag 2 makes
        // it writable, so only the flags of the segment around offset change.
        const uint64_t start = littleEndian(elf, at + 8, 8), size = littleEndian(elf, at + 0x20, 8);
        if (littleEndian(elf, at, 4) == 1 && offset >= start && offset < start + size)
            elf[at + 4] = static_cast<char>(elf[at + 4] | 2);
    }
    return elf;
}

}  // namespace

// A base that is not whole (cut short, its picture region damaged, a byte of its program
// changed) is refused before anything is written: a viewer made of it would not run.
TEST_F(ToolTest, ABaseThatIsNotWholeIsRefusedAndNothingIsWritten) {
    const std::string viewer = readFile(VIEWER);
    const std::string marker(DOCUMENT_REGION_MARKER, documentRegionMarkerSize);
    const std::string pictureMarker(PICTURE_REGION_MARKER, pictureRegionMarkerSize);
    // The document region ends with its marker, so this is the offset just behind the region. The
    // first case cuts the file 100 bytes later, which keeps the marker and loses what follows.
    const size_t documentEnd = viewer.find(marker) + marker.size();
    const size_t pictures = viewer.find(pictureMarker) + pictureMarker.size() - pictureRegionSize;
    struct Case {
        std::string name, base, problem;
    };
    // Most copies change a byte or two at a known offset and keep the viewer's size, so each meets
    // one check. The number at 36 hexadecimal is the size of a program header, 56 in a whole
    // viewer, and the two bytes from 18 are the machine, where B7 is 183.
    std::vector<Case> cases = {
        {"cut", viewer.substr(0, documentEnd + 100),
         "not a whole viewer: its program, as loaded, runs past the end of the file (the file is "
         "cut short)"},
        {"damaged", withByte(withByte(viewer, pictures, '\xFF'), pictures + 1, '\x7F'),
         "not a whole viewer: its picture region is damaged"},
        {"changed", withByte(viewer, 10000, static_cast<char>(viewer[10000] ^ 1)),
         "not a whole viewer: its program is not as it was built: something in it has changed "
         "since"},
        // Program headers of another size than ELF's 64-bit ones are no program docpack knows.
        {"phentsize", withByte(viewer, 0x36, 57),
         "not a whole viewer: its program headers run past its end"},
        // An x86-64 viewer whose header says it is for 64-bit ARM (machine 183).
        {"machine", withByte(withByte(viewer, 18, '\xB7'), 19, '\0'),
         "not a whole viewer: its regions say it is for linux-x86_64, but it is a Linux program "
         "for linux-arm64"},
        {"writable", writableRegions(viewer, documentEnd),
         "not a whole viewer: its regions lie outside the program's constant data"},
    };
    if (fs::exists(WINDOWS_VIEWER)) {
        const std::string exe = readFile(WINDOWS_VIEWER);
        cases.push_back({"cut.exe", exe.substr(0, exe.size() / 2),
                         "not a whole viewer: its sections run past its end (the file is cut "
                         "short)"});
    }
    if (fs::exists(WEB_VIEWER)) {
        const std::string page = readFile(WEB_VIEWER);
        // The 7 skips the letters of base64, with their comma, so module is where the encoded
        // program starts.
        const size_t module = page.find("base64,AGFzbQ") + 7;
        // The A's are valid letters of base64 and take the place of as many others, so the page
        // can still be decoded and only the program inside has changed.
        std::string overwritten = page;
        overwritten.replace(module + 40000, 64, std::string(64, 'A'));  // inside its program
        cases.push_back({"cut.html", page.substr(0, module + 50000),
                         "not a whole viewer: the page does not end with </html> (the file is cut "
                         "short)"});
        cases.push_back({"overwritten.html", overwritten, "not a whole viewer: "});
    }
    const std::string text = file("doc.txt", "hello\n");
    for (const Case& c : cases) {
        const std::string base = file(c.name, c.base);
        // The output gets the suffix of the base: cut.exe gives out.exe, and a name without a dot
        // gives plain out. The name chooses the target, and with another one the base would be
        // refused as being for another system before its damage is looked at.
        const std::string out =
            path("out" + c.name.substr(c.name.find('.') == std::string::npos ? c.name.size()
                                                                             : c.name.find('.')));
        const Ran ran = docpack({text, "-o", out, "--base", base});
        EXPECT_EQ(ran.status, 1) << c.name;
        // Only the start of the message is compared, since the case overwritten.html gives no more
        // than its opening words.
        EXPECT_EQ(ran.err.rfind("docpack: " + base + " is " + c.problem, 0), 0u) << ran.err;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

// Nothing docpack reads is ever what it writes: not the text, the base, a picture source,
// nor, for --pictures, the viewer it reads.
TEST_F(ToolTest, NoInputIsOverwrittenByWhatDocpackWrites) {
    ASSERT_EQ(docpack({"--pictures", VIEWER, path("pictures")}).status, 0);
    const std::string text = file("doc.txt", "hello\n");
    const std::string menu = path("pictures/menu.txt"), closing = path("pictures/closing.txt");
    const std::string menuBefore = readFile(menu);
    // The picture is given both as a source and as the output. Opened for writing, it would be
    // lost before it was read.
    for (const auto& [args, message] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{text, "-o", menu, "--menu", menu}, menu + " is the menu picture itself"},
             {{text, "-o", closing, "--closing", closing},
              closing + " is the closing picture itself"},
         }) {
        const Ran ran = docpack(args);
        EXPECT_EQ(ran.status, 1) << message;
        EXPECT_EQ(ran.err, "docpack: " + message + ": not overwritten\n");
    }
    EXPECT_EQ(readFile(menu), menuBefore);
    // --pictures into a folder where one of the files it writes is the viewer it reads.
    fs::create_directory(path("folder"));
    fs::copy_file(VIEWER, path("folder/farewell.txt"));
    // --force allows existing files to be overwritten, but not the viewer that is being read,
    // although its name is one of those docpack writes.
    const Ran ran = docpack({"--pictures", "--force", path("folder/farewell.txt"), path("folder")});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "docpack: " + path("folder/farewell.txt") +
                           " is the viewer itself: not overwritten\n");
    EXPECT_EQ(readFile(path("folder/farewell.txt")), readFile(VIEWER));
    // Without --force, what the folder holds stays as the author left it.
    const Ran again = docpack({"--pictures", VIEWER, path("pictures")});
    EXPECT_EQ(again.status, 1);
    // All three files are named in one message, so the author learns at once what --force would
    // overwrite.
    EXPECT_EQ(again.err, "docpack: " + menu + ", " + closing + ", " +
                             path("pictures/farewell.txt") +
                             " are there already: not overwritten (--force overwrites)\n");
    EXPECT_EQ(docpack({"--pictures", "--force", VIEWER, path("pictures")}).status, 0);
}

// What must be read whole is refused at once when it is no regular file: a FIFO would hold
// docpack for good. A text may come from a pipe.
TEST_F(ToolTest, InputsReadWholeMustBeRegularFiles) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    const std::string text = file("doc.txt", "hello\n");
    // Nobody writes to the FIFO, and opening it for reading in the ordinary way would wait for a
    // writer. A docpack that did so would hang the test here, so coming back at all is part of
    // what is checked.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{text, "-o", path("out"), "--base", path("fifo")},
                                               {text, "-o", path("out"), "--menu", path("fifo")},
                                               {text, "-o", path("out"), "--closing", path("fifo")},
                                               {"--extract", path("fifo")},
                                               {"--pictures", path("fifo"), path("pictures")}}) {
        const Ran ran = docpack(args);
        EXPECT_EQ(ran.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(ran.err, "docpack: " + path("fifo") + " is not a regular file\n");
    }
    const Ran piped = run({"sh", "-c", "cat " + text + " | " + DOCPACK + " - -o " + path("out")});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // The viewer itself is given on standard input here, a binary file with zero bytes, and
    // --extract takes it from a pipe as a text is taken.
    const Ran extracted = docpack({"--extract", "-"}, readFile(path("out")));
    EXPECT_EQ(extracted.out, "hello\n");
}

// The GNU forms of the command line, and the name of the viewer choosing what it is for.
TEST_F(ToolTest, TheCommandLineTakesTheGnuFormsAndTheNameChoosesTheTarget) {
    const std::string text = file("doc.txt", "hello\n");
    // Runs docpack, expects success and returns the result, so that a failure prints the arguments
    // together with what docpack said.
    const auto made = [&](const std::vector<std::string>& args) {
        Ran ran = docpack(args);
        EXPECT_EQ(ran.status, 0) << testing::PrintToString(args) << ran.err;
        return ran;
    };
    made({text, "--output=" + path("a")});
    made({text, "-o" + path("b")});
    // Values are given both after an equals sign and as the next argument, and -- ends the
    // options, so what follows is taken as the text. At 40 columns hello is not folded, and the
    // extract below is the same for the three viewers.
    made({"--wrap=40", "--title=Mine", "--author", "Me", "-o", path("c"), "--", text});
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(readFile(path(name)).substr(0, 4),
                  "\x7F"
                  "ELF")
            << name;
        EXPECT_EQ(docpack({"--extract", path(name)}).out, "hello\n");
    }
    EXPECT_NE(docpack({"--check", "--title=Mine", text}).out.find("  title         Mine\n"),
              std::string::npos);
    // A name that begins with a dash, after --.
    fs::copy_file(text, path("-dash.txt"));
    made({"-o", path("d"), "--", path("-dash.txt")});
    // -o - writes the viewer to standard output.
    const Ran piped = made({text, "-o", "-"});
    // The viewer on standard output is the same as the one written to a file, so no message may be
    // mixed into it.
    EXPECT_EQ(piped.out, readFile(path("a")));
    struct Suffix {
        const char* name;
        const char* start;  // what the file is
    };
    // Only suffixes whose base has been built are tried. Capitals count as small letters do, and
    // .htm is as good as .html.
    std::vector<Suffix> suffixes;
    if (fs::exists(WINDOWS_VIEWER))
        suffixes.insert(suffixes.end(), {{"v.exe", "MZ"}, {"v.EXE", "MZ"}});
    if (fs::exists(WEB_VIEWER))
        suffixes.insert(suffixes.end(), {{"v.html", "<!doctype html>"},
                                         {"v.htm", "<!doctype html>"},
                                         {"v.HTML", "<!doctype html>"}});
    for (const Suffix& s : suffixes) {
        made({text, "-o", path(s.name)});
        EXPECT_EQ(readFile(path(s.name)).rfind(s.start, 0), 0u) << s.name;
    }
    // A --target that disagrees with the name is refused, naming both.
    const Ran disagree = docpack({text, "--target", "web", "-o", path("b.exe")});
    EXPECT_EQ(disagree.status, 1);
    EXPECT_EQ(disagree.err, "docpack: --target web makes a web page, but " + path("b.exe") +
                                " names a Windows program; name it for one of them, or leave "
                                "--target out\n");
    EXPECT_FALSE(fs::exists(path("b.exe")));
    EXPECT_EQ(docpack({text, "--target=windows", "-o", path("plain")}).status, 1);
    // These are mistakes in the command line, with status 2: a width beyond the 80 columns of a
    // line, a value for an option that takes none, and --force where a viewer is made.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{text, "--wrap=100", "-o", path("x")},
                                               {text, "--check=yes"},
                                               {text, "--force", "-o", "x"}}) {
        const Ran ran = docpack(args);
        EXPECT_EQ(ran.status, 2) << testing::PrintToString(args);
    }
}

// A viewer written over an older file keeps its mode, and can be run by whoever may read it.
TEST_F(ToolTest, AReplacedViewerCanBeRunByWhoeverMayReadIt) {
    const std::string text = file("doc.txt", "hello\n");
    file("viewer", "an old text");
    fs::permissions(path("viewer"), fs::perms(0640));
    ASSERT_EQ(docpack({text, "-o", path("viewer")}).status, 0);
    // Whoever may read gets the right to run: 6 becomes 7 for the owner and 4 becomes 5 for the
    // group, while the 0 of the others stays 0. So 0640 becomes 0750 and the file is opened to
    // nobody new.
    EXPECT_EQ(static_cast<int>(fs::status(path("viewer")).permissions()), 0750);
    EXPECT_EQ(run({path("viewer"), "--version"}).status, 0);
}

// --check, --help and --version fail when what they say cannot be written.
TEST_F(ToolTest, WhatCannotBeWrittenToStandardOutputIsAFailure) {
    const std::string text = file("doc.txt", "hello\n");
    for (const std::string& args :
         {std::string("--help"), std::string("--version"), "--check " + text,
          std::string("--extract ") + VIEWER, text + " -o -"}) {
        // /dev/full can be opened, but each write to it fails as on a full disk. Output held in a
        // buffer may meet that error only when it is flushed at the end, so a program has to check
        // there too before it reports success.
        const Ran ran = run({"sh", "-c", std::string(DOCPACK) + " " + args + " > /dev/full"});
        EXPECT_EQ(ran.status, 1) << args;
        EXPECT_NE(ran.err.find("cannot write to standard output"), std::string::npos) << ran.err;
    }
    const Ran viewer = run({"sh", "-c", std::string(VIEWER) + " --help > /dev/full"});
    EXPECT_EQ(viewer.status, 1);
}

// A farewell must fit the viewer's picture region: its size and the limit are told.
TEST_F(ToolTest, AFarewellThatDoesNotFitIsRefusedWithItsSize) {
    std::string farewell;
    // 200 codes of 3 bytes and the 3 letters of bye make 603 bytes, of which only 3 show. The row
    // of 80 characters is not what this farewell breaks, but the 511 bytes there are for it.
    for (int i = 0; i < 200; ++i) farewell += "|14";
    farewell += "bye";
    const Ran ran =
        docpack({file("doc.txt", "hello\n"), "-o", path("out"), "--farewell", farewell});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
              "docpack: --farewell: its colour codes and text take 603 bytes, and a "
              "viewer holds 511\n");
    EXPECT_FALSE(fs::exists(path("out")));
}

// --split writes a viewer of each part of a text too large for one, the suffix kept.
TEST_F(ToolTest, SplitWritesAViewerOfEachPart) {
    std::string text = "A LONG TEXT\n";
    // 150,000 bytes are more than twice 65,536, so at least 3 parts are needed, even before the
    // bytes for each line are counted. An empty line follows every ten lines.
    for (int i = 0; text.size() < 150000; ++i)
        text += "Line " + std::to_string(i) + " of the long text, with some words in it.\n" +
                (i % 10 == 9 ? "\n" : "");
    const std::string source = file("long.txt", text);
    const Ran tooLarge = docpack({source, "-o", path("book")});
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_NE(tooLarge.err.find("--split makes a viewer of each part"), std::string::npos);
    const Ran split = docpack({"--split", source, "-o", path("book")});
    ASSERT_EQ(split.status, 0) << split.err;
    std::string together;
    int parts = 0;
    // The parts are counted by their names from 1 up to the first that is missing. Put together in
    // that order, they have to give the text exactly: a line lost or repeated at a cut would show,
    // and so would an empty line dropped there.
    for (int i = 1; fs::exists(path("book-" + std::to_string(i))); ++i, ++parts)
        together += docpack({"--extract", path("book-" + std::to_string(i))}).out;
    EXPECT_GE(parts, 3);
    EXPECT_EQ(split.err, "docpack: " + std::to_string(parts) + " viewers: " + path("book-1") +
                             " to " + path("book-" + std::to_string(parts)) + "\n");
    EXPECT_EQ(together, text);
    // One part alone is that part of the whole, named as the split names it.
    const Ran alone = docpack({"--split", "--part=2", source, "-o", path("book.tar.gz")});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "docpack: part 2 of " + std::to_string(parts) + ": book-2 in " +
                             path("book-2.tar.gz") + "\n");
    EXPECT_FALSE(fs::exists(path("book.tar.gz")));
    fs::create_directories(path("unpacked"));
    ASSERT_EQ(run({"tar", "-xzf", path("book-2.tar.gz"), "-C", path("unpacked")}).status, 0);
    EXPECT_EQ(readFile(path("unpacked/book-2")), readFile(path("book-2")));
    EXPECT_EQ(docpack({"--split", "--part=99", source, "-o", path("book")}).err,
              "docpack: --part=99: the text makes " + std::to_string(parts) + " viewers\n");
    ASSERT_EQ(docpack({"--pictures", path("book-2"), path("pictures")}).status, 0);
    // A part's title carries its number and the count of the parts, so docpack has to know how
    // many there are before it stamps the first.
    EXPECT_NE(readFile(path("pictures/closing.txt"))
                  .find("A LONG TEXT (2 of " + std::to_string(parts) + ")"),
              std::string::npos);
}

// An author's viewer calls itself by its own name.
TEST_F(ToolTest, AnAuthorsViewerNamesItself) {
    ASSERT_EQ(docpack({file("doc.txt", "hello\n"), "-o", path("notes")}).status, 0);
    const Ran help = run({path("notes"), "--help"});
    EXPECT_EQ(help.out.rfind("usage: notes\n", 0), 0u) << help.out;
    // The help speaks only of the author's viewer. The version still names docviewer, in
    // parentheses, as the program behind it.
    EXPECT_EQ(help.out.find("docviewer"), std::string::npos) << help.out;
    EXPECT_EQ(run({path("notes"), "--version"}).out.rfind("notes (docviewer ", 0), 0u);
    EXPECT_EQ(run({path("notes"), "x"}).err, "notes: unexpected argument 'x'; see notes --help\n");
}

// Another user's symbolic link in a shared folder on the way to -o is not followed, as the
// kernel would refuse to follow it where fs.protected_symlinks is set.
TEST_F(ToolTest, AnotherUsersLinkOnTheWayIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only root can give a link to another user";
    fs::create_directory(path("shared"));
    // A folder that everybody may write to, with the sticky bit, as /tmp is. There another user
    // could put a link in the way.
    fs::permissions(path("shared"), fs::perms(01777));
    fs::create_directory(path("elsewhere"));
    fs::create_directory_symlink(path("elsewhere"), path("shared/link"));
    ASSERT_EQ(lchown(path("shared/link").c_str(), 65534, 65534), 0);
    // The link is a folder on the way to the output and not the output's own name, which the
    // earlier test of links covers.
    const Ran ran = docpack({file("doc.txt", "hello\n"), "-o", path("shared/link/viewer")});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "docpack: " + path("shared/link") +
                           " is a symbolic link of another user's in a shared folder: not "
                           "followed\n");
    EXPECT_FALSE(fs::exists(path("elsewhere/viewer")));
    // The user's own link there is followed.
    ASSERT_EQ(lchown(path("shared/link").c_str(), 0, 0), 0);
    EXPECT_EQ(docpack({path("doc.txt"), "-o", path("shared/link/viewer")}).status, 0);
    EXPECT_TRUE(fs::exists(path("elsewhere/viewer")));
}

// An art file goes in as a menu or closing picture: the rows chosen, or the first 25 told;
// what cannot be taken refused with what would help.
TEST_F(ToolTest, ArtFilesGoInWithTheirRowsChosenAndComeBackInTheirFormat) {
    std::string rows;
    for (int row = 1; row <= 40; ++row)
        rows += "\x1B[3" + std::to_string(row % 8) + "mrow " + std::to_string(row) + "\r\n";
    const std::string tall = file("tall.ans", rows), text = file("doc.txt", "hello\n");
    const Ran first = docpack({text, "-o", path("first"), "--base", VIEWER, "--closing", tall});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err,
              "docpack: " + tall +
                  ": has 40 rows: rows 1 to 25 are taken (FILE:ROW takes 25 from ROW)\n");
    // Row 16 is the last that 25 rows can start from: 16 to 40 are exactly 25. From 17 one row
    // would be missing, which is refused below.
    const Ran chosen =
        docpack({text, "-o", path("chosen"), "--base", VIEWER, "--closing", tall + ":16"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.err, "");
    ASSERT_EQ(docpack({"--pictures", "--format=bin", path("chosen"), path("back")}).status, 0);
    const std::string bin = readFile(path("back/closing.bin"));
    // 80 columns by 25 rows at 2 bytes a cell make 4,000 bytes. One byte that ends the file for
    // DOS programs and a SAUCE record of 128 follow them.
    ASSERT_EQ(bin.size(), 4000u + 1 + 128);
    // Black, as 30 says; the space between, blank on black, as the clear leaves it.
    EXPECT_EQ(bin.substr(0, 12), std::string("r\0o\0w\0 \x07"
                                             "1\0"
                                             "6\0",
                                             12));
    EXPECT_EQ(bin.substr(4000, 6), "\x1ASAUCE");
    EXPECT_TRUE(fs::exists(path("back/farewell.txt")));
    // Given back again, the same cells.
    const Ran again = docpack(
        {text, "-o", path("again"), "--base", VIEWER, "--closing", path("back/closing.bin")});
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(docpack({"--pictures", "--format=bin", path("again"), path("again-back")}).status, 0);
    // Only the cells are compared, not the record behind them, which describes the file and not
    // the picture.
    EXPECT_EQ(readFile(path("again-back/closing.bin")).substr(0, 4000), bin.substr(0, 4000));
    // The record is taken without the byte before it. Its data type, its file type and its width
    // lie at 94, 95 and 96, the width low byte first: 84 hexadecimal is 132.
    std::string wideSauce = bin.substr(4001);
    wideSauce.replace(94, 4, std::string("\x01\x01\x84\x00", 4));  // ANSI, 132 columns
    // The status tells a file that cannot be used, 1, from an argument that makes no sense, 2,
    // such as row 0. The XBIN file is a single cell behind a font: its flag 2 announces the font,
    // and 256 glyphs of 16 lines make the 4,096 bytes in between.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--closing", tall + ":17"},
         1,
         "docpack: " + tall + ": has 40 rows: its 25 begin at row 1 to 16\n"},
        {{"--closing", file("wide.ans", "x" + wideSauce)},
         1,
         "docpack: " + path("wide.ans") + ": is 132 columns wide; a picture is at most 80\n"},
        {{"--menu", file("own.xb", std::string("XBIN\x1A\x01\x00\x01\x00\x10\x02", 11) +
                                       std::string(4096, '\0') + "A\x07")},
         1,
         "docpack: " + path("own.xb") +
             ": carries a font of its own (16 lines high); the viewer draws its glyphs in its own: "
             "save it without a font\n"},
        {{"--menu", path("back/closing.bin") + ":0"},
         2,
         "docpack: " + path("back/closing.bin") +
             ":0: the row after the colon is 1 or more; see docpack --help\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {text, "-o", path("out"), "--base", VIEWER};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran ran = docpack(args);
        EXPECT_EQ(ran.status, c.status) << c.message;
        EXPECT_EQ(ran.err, c.message);
        EXPECT_FALSE(fs::exists(path("out")));
    }
    EXPECT_EQ(docpack({"--pictures", "--format=png", VIEWER, path("x")}).status, 2);
    // --format belongs to --pictures. When a viewer is made it is a mistake in the command line,
    // and not ignored.
    EXPECT_EQ(docpack({text, "-o", path("out"), "--format=ans"}).status, 2);
}

// What docpack says names what is wrong and what helps, in these words.
TEST_F(ToolTest, MessagesNameWhatIsWrongAndWhatHelps) {
    const std::string text = file("doc.txt", "hello\n");
    std::string random;
    // The bytes look random but come from a formula, so each run has the same ones. Every value
    // can occur, the backspace among them, which is what could wrongly call up the advice for
    // manual pages.
    for (int i = 0; i < 4000; ++i) random += static_cast<char>((i * 7919 + i / 13) % 256);
    // The misspelt option is a mistake in the command line, with status 2; the others are
    // well-formed commands whose value or file cannot be used, with status 1. A viewer given as a
    // text gets the command that reads it, while another program is only named for what it is.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{text, "-o", path("v"), "--titel=Y"},
         2,
         "docpack: unknown option --titel; see docpack --help\n"},
        {{"--check", VIEWER},
         1,
         "docpack: " + std::string(VIEWER) + " is a viewer, not a text: docpack --extract " +
             VIEWER + " writes the text it carries\n"},
        {{"--check", IMGPACK},
         1,
         "docpack: " + std::string(IMGPACK) + " is an ELF program, not a text\n"},
        {{text, "-o", path("v"), "--title", std::string(90, 'T')},
         1,
         "docpack: --title: 90 characters; a row of the screen shows 80\n"},
        {{text, "-o", path("v"), "--title", ""},
         1,
         "docpack: --title is empty: leave it out for the text's own title\n"},
    };
    for (const auto& c : cases) {
        const Ran ran = docpack(c.args);
        EXPECT_EQ(ran.status, c.status) << c.err;
        EXPECT_EQ(ran.err, c.err);
    }
    // Bytes that are no text get no manual page's advice; a manual page's overstrikes do.
    const Ran binary = docpack({"--check", file("random.bin", random)});
    EXPECT_EQ(binary.status, 1);
    EXPECT_EQ(binary.err.find("col -b"), std::string::npos) << binary.err;
    // A text that fits one viewer is one viewer under its own name, --split or not.
    const Ran fits = docpack({text, "-o", path("book"), "--split", "--base", VIEWER});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(fits.err, "docpack: the text fits one viewer: " + path("book") + "\n");
    EXPECT_TRUE(fs::exists(path("book")));
    // The number is left out along with the split: a single part is called book and not book-1.
    EXPECT_FALSE(fs::exists(path("book-1")));
    // A letter and its combining mark are the page's one letter: e and U+0301 are é.
    ASSERT_EQ(
        docpack({file("cafe.txt", "Cafe\xCC\x81\n"), "-o", path("cafe"), "--base", VIEWER}).status,
        0);
    EXPECT_EQ(docpack({"--extract", path("cafe")}).out, "Caf\xC3\xA9\n");
    // A missing base says what makes it and what carries it.
    fs::copy_file(DOCPACK, path("docpack"));
    const Ran alone = run({path("docpack"), text, "-o", path("v")});
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(
        alone.err.find("); make builds it; the Debian package and the Windows zip carry it, or "
                       "give one with --base\n"),
        std::string::npos)
        << alone.err;
}

// A FIFO as the text waits for its writer: the text is what it writes, never an empty one.
TEST_F(ToolTest, AFifoTextWaitsForItsWriter) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    // Written by the packing thread and read here either after join or once done is true. done is
    // set after made is complete, so seeing it true makes the result visible to this thread.
    Ran made{};
    std::atomic<bool> done{false};
    std::thread packing([&] {
        made = docpack({path("fifo"), "-o", path("viewer"), "--base", VIEWER});
        done = true;
    });
    // docpack waits in its open until a writer comes; one that does not wait reads no text and
    // ends at once.
    const auto waitingForAWriter = [&] {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string command = readFile(entry.path().string() + "/cmdline");
            if (command.find(path("fifo")) != std::string::npos &&
                command.find("--base") != std::string::npos &&
                readFile(entry.path().string() + "/wchan") == "wait_for_partner")
                return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Goes on when docpack waits, when it has ended, or after 30 seconds. Only a docpack that is
    // still running without a writer passes the check that follows.
    while (!done && !waitingForAWriter() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(done) << "docpack ended without its text: " << made.err;
    // Opening a FIFO for writing waits for a reader. If docpack has already ended none will come,
    // so the open is made not to wait and fails instead, and the test reports its failure without
    // hanging.
    const int writer = open(path("fifo").c_str(), O_WRONLY | O_CLOEXEC | (done ? O_NONBLOCK : 0));
    const std::string text = "Written late\n\nThe heron.\n";
    if (writer >= 0) {
        EXPECT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        // docpack reads until the last writer has closed, so this close is what ends the text. It
        // has to come before join, or both sides would wait for each other.
        close(writer);
    }
    packing.join();
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(docpack({"--extract", path("viewer")}).out, text);
}

// docpack never writes a viewer over its own program.
TEST_F(ToolTest, DocpackNeverReplacesItself) {
    // A copy is run and named as its own output, so a docpack that did overwrite itself would
    // spoil only the copy and not the program the other tests use. The base is named because none
    // lies beside the copy.
    fs::copy_file(DOCPACK, path("docpack"));
    const std::string before = readFile(path("docpack"));
    const Ran ran =
        run({path("docpack"), file("doc.txt", "hello\n"), "-o", path("docpack"), "--base", VIEWER});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "docpack: " + path("docpack") + " is docpack itself: not overwritten\n");
    EXPECT_TRUE(readFile(path("docpack")) == before);
}
