// The command line of midforge as a user meets it: switches, help texts,
// file naming, standard streams, exit codes and the exact message bytes.
#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "tests/midforge/midforge_runner.h"
#include "tests/midforge/shift_jis_texts.h"
#include "tests/midforge/zmd_assembler.h"

namespace {

// The shared input for tests that care about the command line rather than the music. Each call
// assembles the same bytes again, which lets StandardInputToStandardOutput compare two separate
// conversions byte for byte.
std::vector<uint8_t> oneNoteSong() {
    ZmdSong song;
    song.tracks.push_back({0x8000, 0, "3C 30 30 64 FF", ""});
    return assembleZmd(song);
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1. A CR LF
// pair also counts once, which keeps the totals below the same under both line ending styles.
size_t countLines(const std::string& text) {
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Checks the first text, the last text and the number of newlines, but not the wording in between.
// The size test has to come before compare: with output shorter than the last text the subtraction
// would wrap around and compare would throw std::out_of_range instead of returning false.
bool isUsage(const std::string& out) {
    return out.rfind(platformText(SJIS_USAGE_FIRST), 0) == 0 &&
           out.size() >= platformText(SJIS_USAGE_LAST).size() &&
           out.compare(out.size() - platformText(SJIS_USAGE_LAST).size(), std::string::npos,
                       platformText(SJIS_USAGE_LAST)) == 0 &&
           countLines(out) == 22;
}

// Only the heading and the line count are compared, so rewording a tip passes while adding or
// dropping a line fails.
bool isTips(const std::string& out) {
    return out.rfind(platformText("midforge tips\n"), 0) == 0 && countLines(out) == 17;
}

// The kind of standard output a case expects. Smf asks only for the "MThd" signature at the start;
// the converted bytes are not examined further here.
enum class Output {
    None,
    Usage,
    Tips,
    Smf
};

// One row of the table below. The unnamed namespace keeps this type apart from the struct of the
// same name in command_cases.h, which has other members, so both can be linked into one program.
struct CommandCase {
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
    // The value as the program returns it, before platformExitCode adapts it: a POSIX exit status
    // keeps only the low eight bits, so -1 is seen there as 255.
    int exitCode;
    Output output;
    std::string err;  // standard error after the banner
    bool onWindows;   // part of the sample run under Wine
};

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

// Every case that is not skipped gets its own work folder with both input files, whether its
// arguments name them or not, so no result depends on what an earlier case wrote.
TEST_P(CommandLineTest, ExitCodeOutputAndMessages) {
    const CommandCase& c = GetParam();
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so a skipped case neither creates a folder nor starts
    // the program.
    if (!c.onWindows)
        GTEST_SKIP() << "covered by the native run";
#endif
    std::string folder = makeWorkFolder();
    writeFile(joinPath(folder, "song.zmd"), oneNoteSong());
    writeFile(joinPath(folder, "notzmd.zmd"), std::string("not a song at all"));
    MidforgeRun run = runMidforge(folder, c.args);
    EXPECT_EQ(run.exitCode, platformExitCode(c.exitCode));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // whatever follows "by " is left unchecked.
    EXPECT_EQ(run.banner.rfind("midforge v1.31 (Velmid v3beta), by ", 0), 0u) << run.banner;
    // The comparison is exact, including the final newline or its absence: DestinationCannotOpen
    // expects a message that ends without one.
    EXPECT_EQ(run.err, platformText(c.err));
    switch (c.output) {
    case Output::None: EXPECT_EQ(run.out, ""); break;
    case Output::Usage: EXPECT_TRUE(isUsage(run.out)) << run.out; break;
    case Output::Tips: EXPECT_TRUE(isTips(run.out)) << run.out; break;
    case Output::Smf: EXPECT_EQ(run.out.substr(0, 4), "MThd"); break;
    }
}

// Rows that expect Smf pass -c, because without it the image goes to a file and standard output
// stays empty. Several rows pin down precedence: TooManySources names an other.zmd that does not
// exist yet expects 8, not the 1 of a missing file, and UsageWithH2 prints the usage although a
// valid source is given. V2SetsTimerB expects two messages joined in that order, while V2WithT0
// expects only the first.
const CommandCase kCommandCases[] = {
    {"NoArguments", {}, 0, Output::Usage, "", true},
    {"TipsWithH1", {"-h1"}, 0, Output::Tips, "", true},
    {"UsageWithH", {"-h"}, 0, Output::Usage, "", false},
    {"UsageWithH0", {"-h0"}, 0, Output::Usage, "", false},
    {"UsageWithH2", {"-h2", "song.zmd"}, 0, Output::Usage, "", false},
    {"QuestionMark", {"-?"}, 0, Output::Usage, "", true},
    {"QuestionMarkInGroup", {"-v3?"}, 0, Output::Usage, "", false},
    {"SlashSwitch", {"/h1"}, 0, Output::Tips, "", false},
    {"V2SetsTimerB", {"-v2", "-c", "song.zmd"}, 0, Output::Smf, SJIS_V2_MODE SJIS_TIMER_B, true},
    {"V2WithT0", {"-v2", "-t0", "-c", "song.zmd"}, 0, Output::Smf, SJIS_V2_MODE, false},
    {"TimerA", {"-t2", "-c", "song.zmd"}, 0, Output::Smf, SJIS_TIMER_A, false},
    {"VAlone", {"-v", "song.zmd"}, 11, Output::None, SJIS_BAD_V, true},
    {"V4", {"-v4", "song.zmd"}, 11, Output::None, SJIS_BAD_V, false},
    {"T3", {"-t3", "song.zmd"}, 11, Output::None, SJIS_BAD_T, false},
    {"XAlone", {"-x", "song.zmd"}, 11, Output::None, SJIS_BAD_X, true},
    {"X0", {"-x0", "-c", "song.zmd"}, 0, Output::Smf, "", false},
    {"BadChannelList", {"-p-", "song.zmd"}, -1, Output::None, SJIS_BAD_LIST, true},
    {"ChannelNumberOutOfRange", {"-p17", "song.zmd"}, -1, Output::None, SJIS_BAD_LIST, false},
    {"MissingSource", {"nosuch"}, 1, Output::None, "nosuch\tError: file not found.\n", true},
    {"NoSourceAtAll", {"-c"}, 1, Output::None, "\tError: file not found.\n", false},
    {"TooManySources",
     {"song.zmd", "other.zmd"},
     8,
     Output::None,
     "Error: too many sources are specified.\n",
     true},
    {"TooManySourcesWithStdin",
     {"song.zmd", "-"},
     8,
     Output::None,
     "Error: too many sources are specified.\n",
     false},
    {"StdinWithoutDestination",
     {"-"},
     11,
     Output::None,
     "Error: destination file is not specified.\n",
     true},
    {"InvalidSwitch", {"-1"}, 7, Output::None, "Error: 1: it's an invalid switch.\n", true},
    {"InvalidSwitchInGroup",
     {"-v3#"},
     7,
     Output::None,
     "Error: #: it's an invalid switch.\n",
     false},
    {"OutputWithoutName",
     {"song.zmd", "-o"},
     7,
     Output::None,
     "Error: -o: no ZMD file specified.\n",
     true},
    {"ErrorFileWithoutName",
     {"song.zmd", "-e"},
     7,
     Output::None,
     "Error: -e: no output file specified.\n",
     false},
    {"ErrorFileCannotOpen",
     {"-enosuchfolder/x", "song.zmd"},
     7,
     Output::None,
     "Error: -e: failed to redirect.\n",
     true},
    {"NumberTooLarge", {"-b99999999999", "song.zmd"}, 1, Output::Usage, "invalid number.\n", true},
    {"NotZmd", {"notzmd.zmd"}, 2, Output::None, SJIS_NOT_ZMD("notzmd.zmd"), true},
    {"DestinationCannotOpen",
     {"song.zmd", "-o", "nosuchfolder/x"},
     1,
     Output::None,
     "nosuchfolder/x.MID\tError: destination file can't open.",
     false},
    {"StandardOutput", {"-c", "song.zmd"}, 0, Output::Smf, "", true},
    {"AcceptedSwitchesWithoutEffect",
     {"-a", "-d", "-g5", "-j", "-k", "-n", "-q", "-y", "-w", "-c", "song.zmd"},
     0,
     Output::Smf,
     "",
     false},
};

// The generator takes the test name from the row, so a failure reads
// Table/CommandLineTest.ExitCodeOutputAndMessages/VAlone instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             return info.param.name;
                         });

// A MIDI file header has four signature bytes, four length bytes and then the format as a
// big-endian word, so byte 9 is its low half. The result is the raw byte, not a digit; output too
// short to hold it gives "?", which fails the comparison instead of reading out of range.
std::string formatOf(const std::string& smf) {
    return smf.size() >= 10 ? std::string(1, smf[9]) : "?";
}

TEST(CommandLineFiles, LoopSwitchesChooseTheFormat) {
    struct Case {
        std::vector<std::string> switches;
        // A number, 0 or 1, not the character '0' or '1', to match what formatOf returns.
        char format;
    } cases[] = {{{}, 1},          {{"-l130"}, 0}, {{"-l255"}, 0},
                 {{"-v3L130"}, 1}, {{"-z0"}, 0},   {{"-Z0"}, 0}};
    // The switch lists cover both outcomes: no switch and -v3L130 keep format 1, while -l130,
    // -l255 and either case of -z0 give format 0.
    for (const Case& c : cases) {
        std::string smf = convertWithMidforge(oneNoteSong(), c.switches);
        EXPECT_EQ(formatOf(smf), std::string(1, c.format)) << ::testing::PrintToString(c.switches);
    }
}

TEST(CommandLineFiles, SourceFoundWithZmdExtensionNamesOutputInCurrentFolder) {
    std::string folder = makeWorkFolder();
    writeFile(joinPath(folder, "tune.ZMD"), oneNoteSong());
    // The argument has no extension and no file has that bare name, so the run succeeds only if
    // the program tries the extension itself.
    MidforgeRun run = runMidforge(folder, {"tune"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(joinPath(folder, "tune.MID")).substr(0, 4), "MThd");
}

TEST(CommandLineFiles, OutputNameGetsMidExtension) {
    std::string folder = makeWorkFolder();
    writeFile(joinPath(folder, "song.zmd"), oneNoteSong());
    // Three spellings of the switch share one folder: name in the next argument, name attached,
    // and a capital O ahead of the source. Each writes a different file, so an earlier run cannot
    // satisfy a later check.
    EXPECT_EQ(runMidforge(folder, {"song.zmd", "-o", "out.smf"}).exitCode, 0);
    EXPECT_TRUE(fileExists(joinPath(folder, "out.MID")));
    EXPECT_EQ(runMidforge(folder, {"song.zmd", "-oplain"}).exitCode, 0);
    EXPECT_TRUE(fileExists(joinPath(folder, "plain.MID")));
    EXPECT_EQ(runMidforge(folder, {"-O", "upper", "song.zmd"}).exitCode, 0);
    EXPECT_TRUE(fileExists(joinPath(folder, "upper.MID")));
}

// A '.' in a folder name of the -o name is no extension: the file goes
// into that folder under its own name.
TEST(CommandLineFiles, OutputExtensionIsCutOnlyInTheFileName) {
    struct Case {
        std::string output;
        std::string written;
    } cases[] = {
        {"out.d\\song", "out.d\\song.MID"},
        {"out.d\\song.smf", "out.d\\song.MID"},
        {"out.d/song", "out.d/song.MID"},
        {"out.d\\..\\song", "out.d\\..\\song.MID"},
#ifndef _WIN32
        // A '\' that is the second byte of a Shift-JIS character separates
        // nothing: the '.' before it still starts the extension.
        {"a.b\x95\\c", "a.MID"},
#endif
    };
    std::string folder = makeWorkFolder();
    // The folder has to exist beforehand, since the cases expect the program to write into it.
    makeFolderPath(joinPath(folder, "out.d"));
    writeFile(joinPath(folder, "song.zmd"), oneNoteSong());
    for (const Case& c : cases) {
        // The first two cases expect the same file, so a leftover from the first would let the
        // second pass without writing anything. The result is ignored because the file is normally
        // absent.
        remove(joinPath(folder, c.written).c_str());
        MidforgeRun run = runMidforge(folder, {"song.zmd", "-o", c.output});
        EXPECT_EQ(run.exitCode, 0) << c.output << ": " << run.err;
        EXPECT_TRUE(fileExists(joinPath(folder, c.written))) << c.output;
    }
}

TEST(CommandLineFiles, SourceFolderIsDroppedFromTheOutputName) {
    std::string folder = makeWorkFolder();
#ifdef _WIN32
    std::string sub = joinPath(folder, "music");
    makeFolderPath(sub);
    writeFile(joinPath(sub, "a.zmd"), oneNoteSong());
#else
    // Only '\' separates folders: on this system it is part of a file name.
    writeFile(joinPath(folder, "music\\a.zmd"), oneNoteSong());
#endif
    MidforgeRun run = runMidforge(folder, {"music\\a.zmd"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fileExists(joinPath(folder, "a.MID")));
}

TEST(CommandLineFiles, StandardInputToStandardOutput) {
    std::string folder = makeWorkFolder();
    std::string input = joinPath(folder, "input.zmd");
    writeFile(input, oneNoteSong());
    MidforgeRun run = runMidforge(folder, {"-", "-c"}, input);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Both routes must yield identical bytes, so the conversion may not depend on where the song
    // was read from or where the image goes.
    EXPECT_EQ(run.out, convertWithMidforge(oneNoteSong(), {}));
}

TEST(CommandLineFiles, EmptyStandardInputIsNotZmd) {
    std::string folder = makeWorkFolder();
    // No input file is handed over here, unlike in the test above. The message is expected to name
    // the source as "-", with the same exit code as for a file that is not a song.
    MidforgeRun run = runMidforge(folder, {"-c", "-"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, platformText(SJIS_NOT_ZMD("-")));
}

TEST(CommandLineFiles, ErrorStreamRedirected) {
    std::string folder = makeWorkFolder();
    writeFile(joinPath(folder, "song.zmd"), oneNoteSong());
    MidforgeRun run = runMidforge(folder, {"-eerrors.txt", "-v2", "song.zmd"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // An exact match, so the file must hold the two messages and nothing else; the banner may not
    // end up in it.
    EXPECT_EQ(readFile(joinPath(folder, "errors.txt")), platformText(SJIS_V2_MODE SJIS_TIMER_B));
}

TEST(CommandLineFiles, IdentificationFailures) {
    struct Case {
        uint8_t firstByte;
        uint8_t version;
        int exitCode;
        std::string err;
    } cases[] = {
        {0x1A, 0x21, 3, SJIS_OLD_VERSION("song.zmd", "2")},
        {0x1A, 0x40, 3, SJIS_NOT_V3("song.zmd")},
        {0x00, 0x31, 3, SJIS_NOT_V3("song.zmd")},
    };
    // All three songs expect exit code 3, not the 2 of the NotZmd row. Version 0x21 gets the
    // message that carries "2", while 0x40, or a first byte of 0x00 with version 0x31, gets the
    // other one.
    for (const Case& c : cases) {
        ZmdSong song;
        song.firstByte = c.firstByte;
        song.version = c.version;
        song.tracks.push_back({0x8000, 0, "3C 30 30 64 FF", ""});
        MidforgeRun run;
        // The returned image is dropped; the exit code and messages come back through the last
        // argument.
        convertWithMidforge(assembleZmd(song), {}, &run);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, platformText(c.err));
    }
}

}  // namespace

#ifndef _WIN32
namespace {

// A full device refuses the image: the failure is reported, not exit 0.
TEST(CommandLineFiles, StandardOutputThatCannotTakeTheImage) {
    std::string folder = makeWorkFolder();
    writeFile(joinPath(folder, "song.zmd"), oneNoteSong());
    // Built by hand because standard output must go to /dev/full, where every write fails for lack
    // of space. The cd makes song.zmd and err.bin relative to the work folder, and the quotes
    // allow spaces in both paths.
    std::string command = "cd \"" + folder + "\" && \"" + getenv("MIDFORGE_EXE") +
                          "\" -c song.zmd > /dev/full 2> err.bin";
    int status = system(command.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so a run ended by a signal must stop the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    // Buffered output may be refused at the write itself or only when the buffer is flushed, so
    // either code is accepted, but the message must belong to the code returned.
    EXPECT_TRUE(code == 5 || code == 6) << code;
    std::string err = readFile(joinPath(folder, "err.bin"));
    // A search rather than an equality, as err.bin also receives the banner. The literals are
    // split before "C" and "b" because a hex escape takes in every hex digit that follows: "\x83C"
    // would be read as one oversized escape.
    EXPECT_NE(err.find(code == 5 ? "\n\x83t\x83@\x83"
                                   "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB"
                                 : "\n\x83t\x83@\x83"
                                   "C\x83\x8B\x82\xCC\x83t\x83\x89\x83"
                                   "b\x83V"),
              std::string::npos)
        << err;
}

}  // namespace
#endif
