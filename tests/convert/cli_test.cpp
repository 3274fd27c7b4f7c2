// quorvin-convert's command line, run in-process: options, exit codes,
// messages, standard input and output files.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "convert/convert_cli.h"
#include "convert/world_io.h"
#include "convert_helpers.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

// What one run left behind: its exit code and everything it wrote to its two output streams.
struct Result {
  int code;
  std::string out;
  std::string err;
};

// Calls RunConvert on string streams, so no process is started. `args` leaves out the program
// name, and `input` is what an input of "-" reads.
Result Convert(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunConvert(args, in, out, err);
  return {code, out.str(), err.str()};
}

// Gives each test an empty directory named after it, so that tests of this fixture do not meet
// each other's files.
class ConvertCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("convert_cli_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears whatever an interrupted earlier run left, since its TearDown may not have happened.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps \r\n and lone \n exactly as given. The unnamed stream closes at the end of
    // the statement, so the file is complete before the converter opens it.
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads back as an empty string, so compare with non-empty contents
  // to prove that a file exists.
  std::string ReadBack(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

// Five live cells in a 3 x 3 box: in RLE, b is dead, o is live, a number repeats and $ ends a row,
// so the rows are " * ", "  *" and "***". Gen=7 lets the tests see that the generation is carried
// over.
constexpr const char* Glider = "#CXRLE Gen=7\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n";

TEST_F(ConvertCli, HelpDescribesTheCommand) {
  // Help was asked for, so it is a success and goes to standard output, with nothing on the error
  // stream.
  for (const char* option : {"--help", "-h"}) {
    const Result result = Convert({option});
    EXPECT_EQ(result.code, ConvertOk);
    EXPECT_TRUE(result.out.starts_with("Usage: quorvin-convert [OPTION]... INPUT\n"));
    EXPECT_NE(result.out.find("Exit status: 0"), std::string::npos);
    EXPECT_EQ(result.err, "");
  }
}

// One bad command line. `message` is only the middle of the expected error text; the test adds the
// program name before it and the hint after it.
struct Usage {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its reports
// instead of the bytes of the struct.
void PrintTo(const Usage& c, std::ostream* os) {
  *os << c.name;
}

class ConvertCliUsage : public ::testing::TestWithParam<Usage> {};

// A good pattern is offered on standard input, so where "-" is named the refusal can come only
// from the arguments.
TEST_P(ConvertCliUsage, IsRefusedWithExitCode2) {
  const Result result = Convert(GetParam().args, Glider);
  EXPECT_EQ(result.code, ConvertUsage);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quorvin-convert: " + GetParam().message +
                            "\nTry 'quorvin-convert --help' for more information.\n");
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and keep to letters and digits. The numeric cases lie just outside what is allowed or well past
// it, as 65536 and 70000 do against a limit of 65535. In DelayForRle the option's value is fine
// and only its combination with RLE output is refused.
INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, ConvertCliUsage,
    ::testing::Values(
        Usage{"NoInput", {}, "no input file (use - for standard input)"},
        Usage{"TwoInputs", {"a", "b"}, "more than one input file: 'b'"},
        Usage{"UnknownOption", {"--colour", "-"}, "unknown option '--colour'"},
        Usage{"MissingValue", {"-", "--size"}, "--size needs a value"},
        Usage{"SizeWithoutX",
              {"--size", "10", "-"},
              "--size wants WxH, two whole numbers up to 65535, not '10'"},
        Usage{"SizeTooLarge",
              {"--size=70000x1", "-"},
              "--size wants WxH, two whole numbers up to 65535, not '70000x1'"},
        Usage{"DelayTooLarge",
              {"--delay", "65536", "-"},
              "--delay wants milliseconds from 0 to 65535, not '65536'"},
        Usage{"UnknownStyle",
              {"--style", "dots", "-"},
              "--style wants block, cross or status, not 'dots'"},
        Usage{"NegativeMargin",
              {"--margin", "-1", "-"},
              "--margin wants a whole number of cells, not '-1'"},
        Usage{"UnknownTarget", {"--to", "png", "-"}, "--to wants world, rle or cells, not 'png'"},
        Usage{"DelayForRle",
              {"--to", "rle", "--delay", "5", "-"},
              "--delay and --style belong to world output (--to world)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The pattern is centred, with any odd cell of space left to the right or below: (5 - 3) / 2 = 1
// column before it and (4 - 3) / 2 = 0 rows above it. Rows are padded with spaces to the full
// width, and lines end in \r\n.
TEST_F(ConvertCli, ConvertsStandardInputToAWorldOnStandardOutput) {
  const Result result =
      Convert({"--size", "5x4", "--delay", "250", "--style", "cross", "-"}, Glider);
  EXPECT_EQ(result.code, ConvertOk) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "5\t: World size X\r\n4\t: World size Y\r\n7\t: Generation\r\n250\t: Step delay\r\n"
            "Cross\t: Drawing mode\r\nThe world itself:\r\n  *  \r\n   * \r\n *** \r\n     \r\n");
}

// The three bytes are the UTF-8 byte-order mark. The run with them must give the same world as the
// run without, byte for byte.
TEST_F(ConvertCli, ReadsAPatternThatStartsWithAByteOrderMark) {
  const Result plain = Convert({"--size", "5x4", "-"}, Glider);
  const Result marked = Convert({"--size", "5x4", "-"}, std::string("\xEF\xBB\xBF") + Glider);
  EXPECT_EQ(marked.code, ConvertOk) << marked.err;
  EXPECT_EQ(marked.out, plain.out);
}

// A pattern gets a world a person can watch: the screen full of 4-pixel
// cells and twenty generations a second; --margin still gives the world just
// around it, and a world file keeps its own delay.
TEST_F(ConvertCli, GivesAPatternRoomAndAWatchableDelayByDefault) {
  // With 4-pixel cells the size comes from the screen limits: 639 / 4 gives 159 columns and 471 /
  // 4 gives 117 rows, both rounded down. A delay of 50 ms makes the twenty generations a second.
  const Result result = Convert({"-"}, Glider);
  EXPECT_EQ(result.code, ConvertOk);
  EXPECT_TRUE(result.out.starts_with("159\t: World size X\r\n117\t: World size Y\r\n"
                                     "7\t: Generation\r\n50\t: Step delay\r\n"))
      << result.out;
  // The margin is added on both sides, so 0 leaves the pattern's own width of 3, and 10 gives 3 +
  // 2 * 10 = 23 each way.
  EXPECT_EQ(Convert({"--margin", "0", "-"}, Glider).out.substr(0, 3), "3\t:");
  EXPECT_TRUE(Convert({"--margin", "10", "-"}, Glider)
                  .out.starts_with("23\t: World size X\r\n23\t: World size Y\r\n7\t: Generation\r\n"
                                   "50\t: Step delay\r\n"));
  // Delay 7 and Cross differ from the 50 and Block that a pattern gets by default, so a default
  // slipping in would show.
  const std::string world =
      "3\t: World size X\r\n1\t: World size Y\r\n0\t: Generation\r\n"
      "7\t: Step delay\r\nCross\t: Drawing mode\r\nThe world itself:\r\n * \r\n";
  EXPECT_EQ(Convert({"--to", "world", "-"}, world).out, world);
}

// An input that is understood as a command but cannot be converted. `message` leaves out the
// program name, which the test adds.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string message;
};

void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

class ConvertCliRefusal : public ::testing::TestWithParam<Refusal> {};

// Unlike a usage error, a refusal has no hint line after its message. Standard output must stay
// empty, so nothing half converted reaches the next program.
TEST_P(ConvertCliRefusal, EndsWithExitCode1AndSaysWhy) {
  const Result result = Convert(GetParam().args, GetParam().input);
  EXPECT_EQ(result.code, ConvertRefused);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quorvin-convert: " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ConvertCliRefusal,
    ::testing::Values(
        Refusal{"TooManyCells",
                {"--size", "256x256", "-"},
                Glider,
                "standard input: a 256 x 256 world has 65536 cells; a world must have fewer than "
                "65528 (the size asked for)"},
        Refusal{"NotOnTheScreen",
                {"--size", "640x1", "-"},
                "o!",
                "standard input: a 640 x 1 world cannot be shown on the 640 x 480 screen: it may "
                "be at most 639 cells wide and 471 high (the size asked for)"},
        Refusal{"PatternLargerThanWorld",
                {"--size", "3x2", "-"},
                Glider,
                "standard input: the pattern is 3 x 3 cells, larger than the 3 x 2 world (the "
                "size asked for)"},
        Refusal{"Malformed",
                {"-"},
                "x = 3, y = 1\n\n3o\n2z!",
                "standard input: line 4, column 2: unexpected 'z' in the RLE data"},
        Refusal{"OtherRule",
                {"-"},
                "x = 1, y = 1, rule = B2/S\no!",
                "standard input: line 1: the rule \"B2/S\" is not Conway's Life (B3/S23); only "
                "Life patterns can be converted"},
        Refusal{"WorldFileWithAByteOrderMark",
                {"-"},
                "\xEF\xBB\xBF"
                "3\t: World size X\r\n1\r\n0\r\n0\r\nB\r\nThe world itself:\r\n***\r\n",
                "standard input: a malformed number in the world file's header: it starts with a "
                "byte-order mark, which the program reads as part of the width"},
        Refusal{"EmptyInput", {"-"}, "", "no pattern in standard input"},
        Refusal{"OnlyAByteOrderMark", {"-"}, "\xEF\xBB\xBF\r\n", "no pattern in standard input"},
        Refusal{"OnlyBlankLines", {"-"}, "\n  \r\n\t\n", "no pattern in standard input"},
        Refusal{"PlaintextOfAHugeBox",
                {"--to", "cells", "-"},
                "x = 65535, y = 65535\no!",
                "standard input: a plaintext file of the 65535 x 65535 box would be larger than "
                "16 MiB; write it as RLE (--to rle)"},
        Refusal{"MissingFile",
                {"/nonexistent/glider.rle"},
                "",
                "cannot read /nonexistent/glider.rle: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without --to the output follows the input: a pattern becomes a world, and a world becomes RLE.
// With -o, standard output stays empty.
TEST_F(ConvertCli, WritesTheOutputFile) {
  Write("glider.rle", Glider);
  const Result result =
      Convert({PathOf("glider.rle"), "-o", PathOf("glider.wld"), "--size", "4x4"});
  EXPECT_EQ(result.code, ConvertOk) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadBack("glider.wld"),
            "4\t: World size X\r\n4\t: World size Y\r\n7\t: Generation\r\n50\t: Step delay\r\n"
            "Block\t: Drawing mode\r\nThe world itself:\r\n *  \r\n  * \r\n*** \r\n    \r\n");
  // And back: a world file becomes RLE by default, named after the file.
  const Result rle = Convert({PathOf("glider.wld")});
  EXPECT_EQ(rle.code, ConvertOk) << rle.err;
  // The name is the file's name without its extension, and T4,4 records the size of the torus.
  // Dead cells at the end of a row and the empty fourth row are not written, though y = 4 still
  // counts that row.
  EXPECT_EQ(rle.out, "#N glider\n#CXRLE Gen=7\nx = 4, y = 4, rule = B3/S23:T4,4\nbo$2bo$3o!\n");
}

// Each input here fails before any pattern is found, and each has its own message: a directory, an
// empty file and a file over the size limit.
TEST_F(ConvertCli, RefusesInputsThatHoldNoPatternToRead) {
  fs::create_directory(PathOf("folder"));
  Write("empty.rle", "");
  // 16 << 20 is exactly 16 MiB, so the line end makes the file one byte too long.
  Write("huge.cells", std::string(16 << 20, '!') + "\n");
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {PathOf("folder"), PathOf("folder") + " is a directory, not a pattern file"},
      {PathOf("empty.rle"), "no pattern in " + PathOf("empty.rle")},
      {PathOf("huge.cells"), PathOf("huge.cells") +
                                 " is larger than 16 MiB; no pattern that a world can hold needs "
                                 "that much"},
  };
  for (const auto& c : cases) {
    const Result result = Convert({c.input});
    EXPECT_EQ(result.code, ConvertRefused);
    EXPECT_EQ(result.err, "quorvin-convert: " + c.message + "\n");
  }
  // Standard input is held to the same limit, and 16 MiB itself is read.
  EXPECT_EQ(Convert({"-"}, std::string(16 << 20, '!') + "\n").code, ConvertRefused);
  // Two bytes of pattern and 16 MiB less two of line ends come to exactly the limit, which is
  // still accepted.
  EXPECT_EQ(Convert({"--to", "rle", "-"}, "o!" + std::string((16 << 20) - 2, '\n')).code,
            ConvertOk);
}

TEST_F(ConvertCli, AnOutputThatCannotBeWrittenLeavesTheOldFile) {
  // A file without write permission is read-only for root too.
  Write("locked.wld", "old contents");
  // Mode 0444 leaves read permission for everyone and write permission for no one.
  fs::permissions(PathOf("locked.wld"), fs::perms(0444));
  const struct {
    std::string output;
    std::string reason;
  } cases[] = {
      {PathOf("locked.wld"), "Permission denied"},
      {PathOf("no/such/dir/out.wld"), "No such file or directory"},
  };
  // The two cases fail for different reasons, an existing file that may not be written and a
  // directory that is not there, and the message must pass on the system's own reason.
  for (const auto& c : cases) {
    const Result result = Convert({"-o", c.output, "-"}, Glider);
    EXPECT_EQ(result.code, ConvertRefused);
    EXPECT_EQ(result.err, "quorvin-convert: cannot write " + c.output + ": " + c.reason + "\n");
  }
  EXPECT_EQ(ReadBack("locked.wld"), "old contents");
  // The one entry is locked.wld itself; a leftover temporary file or a newly made "no" directory
  // would be a second.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "no temporary file is left";
}

TEST_F(ConvertCli, AnOutputOfDashIsStandardOutput) {
  // In the test's directory, where a file named "-" would appear.
  const fs::path old_directory = fs::current_path();
  fs::current_path(dir_);
  const Result plain = Convert({"--size", "5x4", "-"}, Glider);
  ASSERT_EQ(plain.code, ConvertOk) << plain.err;
  // In each spelling the first dash is the output and the last is the input.
  const std::vector<std::vector<std::string>> spellings = {
      {"-o", "-", "--size", "5x4", "-"},
      {"--output", "-", "--size", "5x4", "-"},
      {"--output=-", "--size", "5x4", "-"},
  };
  for (const std::vector<std::string>& args : spellings) {
    // Names the spelling in a failure report, since the checks are the same for all three.
    SCOPED_TRACE(args[0]);
    const Result result = Convert(args, Glider);
    EXPECT_EQ(result.code, ConvertOk) << result.err;
    EXPECT_EQ(result.out, plain.out);
    EXPECT_FALSE(fs::exists(dir_ / "-")) << "a file named - was written";
  }
  // A file of that name is still written when its name says where it lies.
  const Result file = Convert({"-o", "./-", "--size", "5x4", "-"}, Glider);
  // The old directory is restored before the test ends, so that TearDown does not remove the
  // directory the process is working in.
  fs::current_path(old_directory);
  EXPECT_EQ(file.code, ConvertOk) << file.err;
  EXPECT_EQ(file.out, "");
  EXPECT_EQ(ReadBack("-"), plain.out);
}

// A standard output that takes nothing, as a full disk does.
class FullOutput final : public std::streambuf {
 protected:
  // The base class sets up no buffer, so single characters come here and blocks go to xsputn; both
  // have to fail. errno is set because the expected message ends with the system's text for it.
  int_type overflow(int_type) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = ENOSPC;
    return 0;
  }
};

// Help and version text count as output too, so they end with the same refusal when they cannot be
// written.
TEST_F(ConvertCli, AFailedWriteToStandardOutputIsARefusal) {
  const std::vector<std::vector<std::string>> commands = {
      {"--size", "5x4", "-"}, {"-o", "-", "-"}, {"--to", "rle", "-"}, {"--help"}, {"--version"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    // Made afresh for each command, because a stream that has failed keeps its error state.
    // RunConvert is called directly, since Convert would collect the output in a string that never
    // fails.
    FullOutput full;
    std::ostream out(&full);
    std::istringstream in(Glider);
    std::ostringstream err;
    EXPECT_EQ(RunConvert(args, in, out, err), ConvertRefused);
    EXPECT_EQ(err.str(),
              "quorvin-convert: cannot write to standard output: No space left on device\n");
  }
}

// Replacing the file by renaming a new one over it would leave link.wld with the old contents and
// a link count of 1. The count of 2 and equal contents show that the existing file itself was
// written.
TEST_F(ConvertCli, AnOutputWithAnotherLinkStaysShared) {
  Write("world.wld", "old contents");
  fs::create_hard_link(PathOf("world.wld"), PathOf("link.wld"));
  ASSERT_EQ(Convert({"-o", PathOf("world.wld"), "--size", "3x3", "-"}, Glider).code, ConvertOk);
  EXPECT_EQ(fs::hard_link_count(PathOf("world.wld")), 2u);
  EXPECT_EQ(ReadBack("link.wld"), ReadBack("world.wld"));
  EXPECT_TRUE(ReadBack("link.wld").starts_with("3\t: World size X\r\n"));
}

// A line end in a name would end the name line and start pattern data.
TEST_F(ConvertCli, WritesNamesWithoutControlCharacters) {
  const std::string world =
      "3\t: World size X\r\n1\t: World size Y\r\n0\t: Generation\r\n"
      "0\t: Step delay\r\nBlock\t: Drawing mode\r\nThe world itself:\r\n"
      " * \r\n";
  // The name holds a line end, a DEL and a byte of value 1. Each becomes one space, which is why
  // the expected names have a space after the a and two at the end.
  Write("a\n3o$3o!\x7f\x01.wld", world);
  const struct {
    std::vector<std::string> args;
    std::string head;
  } cases[] = {
      {{PathOf("a\n3o$3o!\x7f\x01.wld")}, "#N a 3o$3o!  \nx = 3, y = 1,"},
      {{"--to", "cells", PathOf("a\n3o$3o!\x7f\x01.wld")}, "!Name: a 3o$3o!  \n.O.\n"},
      {{"--to", "rle", "-"}, "#N b c\nx = 1, y = 1,"},
  };
  for (const auto& c : cases) {
    // The literal is split after \x1b because a hex escape takes in every hex digit that follows,
    // and the c would become part of it. Only the case that reads "-" uses this input.
    const Result result = Convert(c.args,
                                  "#N b\x1b"
                                  "c\no!\n");
    EXPECT_EQ(result.code, ConvertOk) << result.err;
    EXPECT_TRUE(result.out.starts_with(c.head)) << result.out;
  }
  // Messages stay one line too.
  EXPECT_EQ(
      Convert({PathOf("new\nline.rle")}).err,
      "quorvin-convert: cannot read " + PathOf("new line.rle") + ": No such file or directory\n");
}

// Sends six random worlds through both formats and back. The sizes are worked out from the seed,
// so a failure can be repeated: seed 1 gives 38 x 54 and seed 6 gives 23 x 19.
TEST_F(ConvertCli, WorldsSurviveRleAndPlaintextFiles) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    const std::uint16_t width = static_cast<std::uint16_t>(seed * 37 % 200 + 1);
    const std::uint16_t height = static_cast<std::uint16_t>(seed * 53 % 150 + 1);
    const std::string world = FormatWorldFile(RandomWorld(width, height, seed));
    Write("world.wld", world);
    ASSERT_EQ(Convert({PathOf("world.wld"), "-o", PathOf("world.rle")}).code, ConvertOk);
    // The RLE keeps the size and the generation; delay and style come back as given.
    const WorldImage original = ParseWorldFile(world);
    // Indexed by the number of the style, so the names must stand in the order of the
    // enumeration's values.
    const std::string style[] = {"block", "cross", "status"};
    // No --size is given, so the world gets its size back from the RLE alone.
    const Result back =
        Convert({PathOf("world.rle"), "--delay", std::to_string(original.step_delay), "--style",
                 style[static_cast<int>(original.style)]});
    ASSERT_EQ(back.code, ConvertOk) << back.err;
    EXPECT_EQ(back.out, world) << "seed " << seed;

    // Plaintext keeps the cells; the size is given again.
    ASSERT_EQ(Convert({PathOf("world.wld"), "--to", "cells", "-o", PathOf("world.cells")}).code,
              ConvertOk);
    const Result cells = Convert(
        {PathOf("world.cells"), "--size", std::to_string(width) + "x" + std::to_string(height)});
    ASSERT_EQ(cells.code, ConvertOk) << cells.err;
    // Just the live cells are compared, because the delay and style are not passed again on this
    // way back.
    EXPECT_EQ(ParseWorldFile(cells.out).live, original.live) << "seed " << seed;
  }
}

// Life 1.06 lists live cells as x y pairs around an origin. Here they run from -1 to 1 both ways,
// so the box is 3 x 3 and its corner moves to the first column and row. Without a size the rule
// has no torus suffix; 4x3 adds one dead column on the right.
TEST_F(ConvertCli, WritesPatternsAsTheyAreUnlessASizeIsGiven) {
  const std::string life106 = "#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n";
  EXPECT_EQ(Convert({"--to", "rle", "-"}, life106).out,
            "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
  EXPECT_EQ(Convert({"--to", "cells", "--size", "4x3", "-"}, life106).out,
            "!Name: pattern\n.O..\n..O.\nOOO.\n");
}

}  // namespace
}  // namespace quorvin
