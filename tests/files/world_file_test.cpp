// Loading and saving whole worlds: the exact bytes written, what hand-made
// headers and maps mean, the two size failures, and the round trip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "files/posix_files.h"
#include "files/text_file.h"
#include "files/text_reader.h"
#include "files_fixture.h"
#include "platform/graphics.h"
#include "setup/world_storage.h"
#include "support/screen_reader.h"

namespace quorvin {
namespace {

using WorldFileTest = FilesTest;

// Five header lines, the title and the rows given.
std::string WorldText(std::string_view w, std::string_view h, std::string_view generation,
                      std::string_view delay, std::string_view style,
                      std::initializer_list<std::string_view> rows = {}) {
  std::string text = CrLf({w, h, generation, delay, style, "The world itself:"});
  for (std::string_view row : rows)
    (text += row) += "\r\n";
  return text;
}

TEST_F(WorldFileTest, SavesTheExampleByteForByte) {
  ASSERT_TRUE(AllocWorld(3, 2));
  // Columns and rows count from 1: (2, 1) is the star in the middle of the first row, (1, 2) and
  // (3, 2) are the outer ones of the second.
  SetCell(2, 1);
  SetCell(1, 2);
  SetCell(3, 2);
  Generation = 12;
  StepDelay = 100;
  CurrentStyle = DrawStyle::Block;
  ASSERT_EQ(Save("example.wld"), 0);
  EXPECT_EQ(ReadFile("example.wld"),
            "3\t: World size X\r\n"
            "2\t: World size Y\r\n"
            "12\t: Generation\r\n"
            "100\t: Step delay\r\n"
            "Block\t: Drawing mode\r\n"
            "The world itself:\r\n"
            " * \r\n"
            "* *\r\n");
  EXPECT_FALSE(WorldFileOpen());
}

TEST_F(WorldFileTest, SavesStyleWordsAndSignedGeneration) {
  ASSERT_TRUE(AllocWorld(1, 1));
  const std::vector<std::pair<DrawStyle, std::string>> styles = {
      {DrawStyle::Block, "Block"}, {DrawStyle::Cross, "Cross"}, {DrawStyle::Status, "Status"}};
  for (const auto& [style, word] : styles) {
    CurrentStyle = style;
    // The generation is written with its sign, the delay without one: as a signed 16-bit number
    // 65535 would come out as -1.
    Generation = -5;
    StepDelay = 65535;
    ASSERT_EQ(Save("w.wld"), 0);
    EXPECT_EQ(ReadFile("w.wld"),
              CrLf({"1\t: World size X", "1\t: World size Y", "-5\t: Generation",
                    "65535\t: Step delay", word + "\t: Drawing mode", "The world itself:", " "}));
  }
}

struct RoundTrip {
  std::uint16_t w, h;
  std::int32_t generation;
  std::uint16_t delay;
  DrawStyle style;
};

TEST_F(WorldFileTest, RoundTrip) {
  // 639 and 471 are the largest width and height that load; 640 and 472 are refused in the size
  // failures below. 255 x 256 is 65280 cells, a count that still fits 16 bits, where 256 x 256
  // would be 65536.
  const std::vector<RoundTrip> cases = {
      {1, 1, 0, 0, DrawStyle::Block},
      {3, 2, -5, 100, DrawStyle::Cross},
      {80, 60, INT32_MAX, 65535, DrawStyle::Status},
      {639, 1, INT32_MIN, 1, DrawStyle::Cross},
      {1, 471, 7, 50, DrawStyle::Block},
      {255, 256, 123456, 300, DrawStyle::Status},
  };
  std::uint32_t seed = 12345;
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    ASSERT_TRUE(AllocWorld(c.w, c.h));
    // The seed is fixed and its unsigned arithmetic wraps, so each run saves the same cells. About
    // one in three is alive, with an age of 1 + (0 to 254): never 0, which would make it a dead
    // cell.
    for (std::uint16_t i = 0; i < GridSize; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Old cells of any age: ages are not stored, every cell read back is 1.
      if ((seed >> 16) % 3 == 0) Cells[i] = static_cast<std::uint8_t>(1 + (seed >> 8) % 255);
    }
    Generation = c.generation;
    StepDelay = c.delay;
    CurrentStyle = c.style;
    const std::string before = WorldPicture();
    ASSERT_EQ(Save("round.wld"), 0);

    // The world is wiped and the style set back before loading, so that values left over from the
    // save cannot pass for loaded ones.
    ResetWorldState();
    CurrentStyle = DrawStyle::Block;
    ASSERT_EQ(Load("round.wld"), 0);
    EXPECT_EQ(WorldWidth, c.w);
    EXPECT_EQ(WorldHeight, c.h);
    EXPECT_EQ(Generation, c.generation);
    EXPECT_EQ(StepDelay, c.delay);
    EXPECT_EQ(CurrentStyle, c.style);
    EXPECT_EQ(WorldPicture(), before);
    for (std::uint16_t i = 0; i < GridSize; ++i)
      ASSERT_LE(Cells[i], 1) << "cell " << i;
    EXPECT_FALSE(WorldFileOpen());
    ResetWorldState();
  }
}

// The expected values have defaults because a case that fails gives only its code; they are
// compared just for code 0.
struct HeaderCase {
  const char* what;
  std::string text;
  int code;  // 0: loads
  std::uint16_t w = 0, h = 0;
  std::int32_t generation = 0;
  std::uint16_t delay = 0;
  DrawStyle style = DrawStyle::Block;
};

TEST_F(WorldFileTest, Headers) {
  // Sizes and delay are read as 32-bit numbers and keep their low 16 bits: 65539 - 65536 = 3,
  // -65534 + 65536 = 2, 65636 - 65536 = 100, and -1 becomes 65535. For the style the first byte is
  // enough: C or c gives Cross, S or s gives Status, and other bytes, a blank included, give
  // Block. In the cut token the 32 zeros read as 0, and the 77 left over is skipped with its line
  // instead of being taken for the next number.
  const std::vector<HeaderCase> cases = {
      {"plain", WorldText("4", "3", "12", "100", "Cross"), 0, 4, 3, 12, 100, DrawStyle::Cross},
      {"blank lines and blanks before numbers",
       "\r\n  \t4 wide\r\n\r\n\r\n 3\r\n  -5\r\n\r\n 9\r\nstatus\r\nThe world itself:\r\n", 0, 4, 3,
       -5, 9, DrawStyle::Status},
      {"hexadecimal", WorldText("$A", "$3", "$50", "$ffff", "S"), 0, 10, 3, 80, 65535,
       DrawStyle::Status},
      {"$FFFFFFFF is -1", WorldText("2", "2", "$FFFFFFFF", "0", "Stat"), 0, 2, 2, -1, 0,
       DrawStyle::Status},
      {"sizes and delay wrap to 16 bits", WorldText("65539", "-65534", "0", "65636", "cross"), 0, 3,
       2, 0, 100, DrawStyle::Cross},
      {"delay -1", WorldText("1", "1", "0", "-1", "C"), 0, 1, 1, 0, 65535, DrawStyle::Cross},
      {"other style bytes", WorldText("1", "1", "0", "0", "xylophone"), 0, 1, 1, 0, 0,
       DrawStyle::Block},
      {"a blank before the style", WorldText("1", "1", "0", "0", " Status"), 0, 1, 1, 0, 0,
       DrawStyle::Block},
      {"block", WorldText("1", "1", "0", "0", "block"), 0, 1, 1, 0, 0, DrawStyle::Block},
      {"a token cut after 32 bytes", WorldText("2", "2", "0", std::string(32, '0') + "77", "C"), 0,
       2, 2, 0, 0, DrawStyle::Cross},
      {"the file ends after H", "3\r\n2\r\n", 0, 3, 2, 0, 0, DrawStyle::Block},
      {"a byte-order mark before W, part of its token",
       WorldText("\xEF\xBB\xBF"
                 "3",
                 "2", "0", "0", "B"),
       MalformedNumber},
      {"text joined to digits", WorldText("3x", "2", "0", "0", "B"), MalformedNumber},
      {"a sign alone", WorldText("3", "-", "0", "0", "B"), MalformedNumber},
      {"$ alone", WorldText("3", "2", "$", "0", "B"), MalformedNumber},
      {"generation out of range", WorldText("3", "2", "2147483648", "0", "B"), MalformedNumber},
      {"more than 32 bits", WorldText("3", "2", "0", "$1FFFFFFFF", "B"), MalformedNumber},
      {"a malformed delay after the size is known", WorldText("3", "2", "0", "1e3", "B"),
       MalformedNumber},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A failing case leaves its code pending, which would end the next load
    // whatever its file holds.
    ResetFileErrorState();
    ResetWorldState();
    CurrentStyle = DrawStyle::Block;
    WriteFile("h.wld", c.text);
    ASSERT_EQ(Load("h.wld"), c.code);
    // A refused header has no expected values, so nothing of the half-read world is compared.
    if (c.code != 0) continue;
    EXPECT_EQ(WorldWidth, c.w);
    EXPECT_EQ(WorldHeight, c.h);
    EXPECT_EQ(Generation, c.generation);
    EXPECT_EQ(StepDelay, c.delay);
    EXPECT_EQ(CurrentStyle, c.style);
  }
}

TEST_F(WorldFileTest, MalformedNumberEndsTheProgramWithItsReport) {
  WriteFile("big.wld", WorldText("3", "2", "12abc", "0", "B"));
  // The literal 106 ties the constant MalformedNumber, which Headers compares with, to the code
  // shown in the report.
  ASSERT_EQ(Load("big.wld"), 106);
  EXPECT_EQ(last_exit.console_line, "Runtime error 106 reading 'big.wld': malformed number");
  EXPECT_EQ(last_exit.stream, ConsoleStream::Err);
  EXPECT_TRUE(GraphicsStarted());  // the window is closed by main, after the report
}

// The picture gives the rows from top to bottom with '|' between them, '*' for a live cell and '.'
// for a dead one.
struct MapCase {
  const char* what;
  std::string text;
  std::string picture;  // 4 x 3
};

TEST_F(WorldFileTest, Maps) {
  // Only a blank is a dead cell, so "\t. x" gives "**.*". A short row leaves the rest of its cells
  // dead, and 0x1A stops the reading for good, so the rows after it stay dead too. In the last
  // case the style byte is the CR of the empty line. Its LF is then an ordinary byte, so skipping
  // to the line end swallows "The world itself:" as well, the title's skip takes "****", and the
  // map starts at "*   ".
  const std::vector<MapCase> cases = {
      {"full rows", WorldText("4", "3", "0", "0", "B", {"****", "*  *", " ** "}), "****|*..*|.**."},
      {"short rows", WorldText("4", "3", "0", "0", "B", {"*", "", "  *"}), "*...|....|..*."},
      {"long rows are cut", WorldText("4", "3", "0", "0", "B", {"*  ***", "  ****", "    *"}),
       "*..*|..**|...."},
      {"missing rows stay dead", WorldText("4", "3", "0", "0", "B", {" *"}), ".*..|....|...."},
      {"no map at all", WorldText("4", "3", "0", "0", "B"), "....|....|...."},
      {"rows beyond H are never read",
       WorldText("4", "3", "0", "0", "B", {"*", "*", "*", "****", "12abc"}), "*...|*...|*..."},
      {"TAB, dot and other bytes are alive",
       WorldText("4", "3", "0", "0", "B", {"\t. x", "\xB2\x01", "\x7F"}), "**.*|**..|*..."},
      {"0x1A ends the map", WorldText("4", "3", "0", "0", "B", {"*\x1A**", "****", "****"}),
       "*...|....|...."},
      {"0x1A at the start of a row", WorldText("4", "3", "0", "0", "B", {"**", "\x1A", "****"}),
       "**..|....|...."},
      {"a CR alone ends a row", WorldText("4", "3", "0", "0", "B", {"*\r**", "   *"}),
       "*...|**..|...*"},
      {"an empty fifth line shifts the map by one line",
       CrLf({"4", "3", "0", "0", "", "The world itself:", "****", "*   ", " *  ", "  * "}),
       "*...|.*..|..*."},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWorldState();
    WriteFile("m.wld", c.text);
    ASSERT_EQ(Load("m.wld"), 0);
    EXPECT_EQ(WorldPicture(), c.picture);
    for (std::uint16_t i = 0; i < GridSize; ++i) {
      // A live cell is loaded as 1 whatever byte stood for it, so neither 0xB2 nor a TAB may show
      // up here as an age.
      ASSERT_LE(Cells[i], 1);
      ASSERT_EQ(Counts[i], 0);  // left for RecountNeighbours
    }
  }
}

TEST_F(WorldFileTest, LineFeedFileLoads) {
  // Made with an ordinary editor on this system: LF alone after every line.
  WriteFile("lf.wld",
            Lf({"3\t: World size X", "2\t: World size Y", "12\t: Generation", "100\t: Step delay",
                "Cross\t: Drawing mode", "The world itself:", " * ", "* *"}));
  ASSERT_EQ(Load("lf.wld"), 0);
  EXPECT_EQ(WorldWidth, 3);
  EXPECT_EQ(WorldHeight, 2);
  EXPECT_EQ(Generation, 12);
  EXPECT_EQ(StepDelay, 100);
  EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
  EXPECT_EQ(WorldPicture(), ".*.|*.*");
}

// The style byte is the LF of the empty line, so the skip that follows takes the title line and
// the title's skip takes "**". The map is therefore "* " and " *", one line late just as in a CR
// LF file.
TEST_F(WorldFileTest, LineFeedFileWithAnEmptyFifthLineShiftsLikeCrLf) {
  WriteFile("lf.wld", Lf({"2", "2", "0", "0", "", "The world itself:", "**", "* ", " *"}));
  ASSERT_EQ(Load("lf.wld"), 0);
  EXPECT_EQ(WorldPicture(), "*.|.*");
}

// There is no code here, unlike in HeaderCase: each of these files has to load.
struct LineEndWorld {
  const char* what;
  std::string text;
  std::uint16_t w, h;
  DrawStyle style;
  std::string picture;
};

// A file that holds a CR anywhere is read by the classic rules alone: an LF
// that does not follow a CR is an ordinary byte, in the map a live cell.
TEST_F(WorldFileTest, LineFeedsInAFileWithACarriageReturnAreOrdinaryBytes) {
  // Far enough that neither the first buffer nor one 64 KiB chunk of the
  // look ahead reaches it; LF-separated lines, so no CR before it.
  std::string far;
  // 14000 lines of 5 bytes make 70000, more than the 65536 of one chunk.
  while (far.size() < 70000)
    far += "junk\n";
  // Each case would go wrong if its LF ended a line. "note" would be read as the height and be
  // malformed; "edited" would pass for the title, which would push the real title into the map;
  // "**\n**" would make two rows instead of five live cells, the LF being the third. In the last
  // case the first line runs up to the only early CR, behind all the junk, so the next number read
  // is the height 2.
  const std::vector<LineEndWorld> cases = {
      {"an LF in the first line",
       "6\t: World size X\nnote\r\n" +
           CrLf({"5", "0", "0", "Block", "The world itself:", "*", " *", "  *", "   *", "    *"}),
       6, 5, DrawStyle::Block, "*.....|.*....|..*...|...*..|....*."},
      {"an LF in the fifth line",
       CrLf({"4", "3", "0", "0", "Cross\t: Drawing mode\nedited", "The world itself:", "****",
             "*  *", " ** "}),
       4, 3, DrawStyle::Cross, "****|*..*|.**."},
      {"an LF in a map row is a live cell",
       CrLf({"5", "2", "0", "0", "Block", "The world itself:", "**\n**", "*"}), 5, 2,
       DrawStyle::Block, "*****|*...."},
      {"the only CR far beyond the first LF",
       "3\t: World size X\n" + far + "\r\n" +
           CrLf({"2", "0", "0", "Status", "The world itself:", " * ", "* *"}),
       3, 2, DrawStyle::Status, ".*.|*.*"},
  };
  for (const LineEndWorld& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWorldState();
    ResetFileErrorState();
    ResetWorldFileState();
    WriteFile("cr.wld", c.text);
    // Checked without ASSERT, so that one file that does not load leaves the other cases to run.
    const int code = Load("cr.wld");
    EXPECT_EQ(code, 0);
    if (code != 0) continue;
    EXPECT_EQ(WorldWidth, c.w);
    EXPECT_EQ(WorldHeight, c.h);
    EXPECT_EQ(CurrentStyle, c.style);
    EXPECT_EQ(WorldPicture(), c.picture);
  }
}

TEST_F(WorldFileTest, LongLineFeedFileLoadsFromWhereTheLookAheadStarted) {
  // The look ahead for a CR reads the whole file from the first buffer on;
  // the map, beyond that buffer, is read after it all the same.
  std::string rows;
  // These rows lie beyond the height of 2 and are not part of the map; they only make the file
  // longer than one chunk of the look ahead.
  while (rows.size() < 70000)
    rows += "***\n";
  // The 200 blanks push the title and the map out of the reader's first buffer, while the first
  // LF, which starts the look ahead, is inside it. The rows come out right only if the look ahead
  // leaves the reading position where it was.
  WriteFile("lf.wld", Lf({"3", "2", "0", "0", "Cross\t: Drawing mode" + std::string(200, ' '),
                          "The world itself:", " * ", "* *"}) +
                          rows);
  ASSERT_EQ(Load("lf.wld"), 0);
  EXPECT_EQ(WorldWidth, 3);
  EXPECT_EQ(WorldHeight, 2);
  EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
  EXPECT_EQ(WorldPicture(), ".*.|*.*");
}

// Reads that refuse any read larger than the reader's buffer: the look ahead's.
class RefusingLookAhead final : public LinuxFiles {
 public:
  HostResult<std::size_t> Read(int fd, void* into, std::size_t bytes) override {
    // The size asked for is all that tells the two kinds of read apart. If the look ahead came to
    // read in pieces no larger than TextBufferSize, nothing would be refused and the test below
    // would fail.
    if (bytes > TextBufferSize) return {0, EIO};
    return LinuxFiles::Read(fd, into, bytes);
  }
};
RefusingLookAhead refusing_look_ahead;

TEST_F(WorldFileTest, AFailedLookAheadIsAReadFailure) {
  UseFiles(refusing_look_ahead);
  WriteFile("cr.wld", CrLf({"3", "2", "0", "0", "B", "The world itself:", "*"}));
  EXPECT_EQ(Load("cr.wld"), 0) << "a file with a CR needs no look ahead";
  ResetWorldState();
  // The same world with LF alone: the first LF makes the reader ask for a CR ahead, and the
  // refused read comes back as the load's failure.
  WriteFile("lf.wld", Lf({"3", "2", "0", "0", "B", "The world itself:", "*"}));
  EXPECT_EQ(Load("lf.wld"), OtherFileError);
  EXPECT_EQ(last_exit.console_line, "Runtime error 162 reading 'lf.wld': Input/output error");
  // Takes the refusing reads out of use again.
  ResetHostFilesState();
}

// Reads that count the bytes they gave.
std::size_t bytes_read = 0;
class CountingReads final : public LinuxFiles {
 public:
  HostResult<std::size_t> Read(int fd, void* into, std::size_t bytes) override {
    const HostResult<std::size_t> got = LinuxFiles::Read(fd, into, bytes);
    // Counts the bytes delivered, not those asked for, so a short read at the end of the file adds
    // only what it gave.
    bytes_read += got.value;
    return got;
  }
};
CountingReads counting_reads;

TEST_F(WorldFileTest, CtrlBreakEndsTheLookAheadOfALongFile) {
  UseFiles(counting_reads);
  // The counter is a global that outlives a test, so it has to start from 0 here.
  bytes_read = 0;
  // The break is already waiting when the load starts, so the first time input is served ends the
  // program with 255.
  backend.CtrlBreak();
  // The LF after the 3 starts the look ahead, and the only CR comes after 4 << 20 = 4194304 more
  // bytes. A look ahead that never served input would read them all, far over the limit of one
  // buffer and one 65536-byte chunk checked below.
  WriteFile("big.wld", "3\n" + std::string(4 << 20, 'x') + "\r\n");
  EXPECT_EQ(Load("big.wld"), 255);
  EXPECT_LE(bytes_read, TextBufferSize + (std::size_t{64} << 10))
      << "input was not served at the first 64 KiB of the look ahead";
  ResetHostFilesState();
}

// The code is 1 for a world that cannot be allocated and 2 for one that the screen cannot show.
struct SizeFailure {
  const char* what;
  std::string text;
  int code;
  std::string message;
};

TEST_F(WorldFileTest, SizeFailuresShowTheirMessageWaitForAKeyAndEnd) {
  const std::string memory = "Too big a world defined; out of memory. Press any key to end.";
  const std::string screen = "World size too big to display! Press any key to end.";
  // A height missing at the end of the text or behind 0x1A reads as 0, so "10" alone asks for 10 x
  // 0 cells, and a size of 0 is refused like one that is too big. 256 x 256 is 65536 cells, one
  // more than 16 bits can count. Its delay "junk1" would end the load with 106 if it were read, so
  // the case also shows that the size is checked before the delay.
  const std::vector<SizeFailure> cases = {
      {"a file of only one number", "10\r\n", 1, memory},
      {"W of 0", WorldText("0", "5", "0", "0", "B"), 1, memory},
      {"65536 wraps to 0", WorldText("65536", "5", "0", "0", "B"), 1, memory},
      {"256 x 256 is too many cells", WorldText("256", "256", "0", "0", "B"), 1, memory},
      {"a malformed delay is never read", WorldText("256", "256", "0", "junk1", "B"), 1, memory},
      {"0x1A before H",
       "3\r\n\x1A"
       "2\r\n",
       1, memory},
      {"too wide for the screen", WorldText("640", "1", "0", "0", "B"), 2, screen},
      {"too high for the screen", WorldText("1", "472", "0", "0", "B"), 2, screen},
  };
  for (const SizeFailure& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWorldState();
    ResetGraphicsState();
    // A size failure closes the graphics, as checked below, so each case needs a new screen for
    // its message.
    InitScreen();
    // The key comes only after some idle time, so the load has to wait for it and cannot just find
    // it there.
    backend.Idle(5).Key('x');
    WriteFile("s.wld", c.text);
    ASSERT_EQ(Load("s.wld"), c.code);
    EXPECT_EQ(ReadRow(0), c.message);
    EXPECT_TRUE(backend.ScriptDone()) << "the key was not taken";
    EXPECT_EQ(KeysWaiting(), 0u);
    EXPECT_FALSE(GraphicsStarted());
    EXPECT_FALSE(WorldFileOpen());
    // These failures are told on the screen alone; a malformed number, by contrast, is reported on
    // the console.
    EXPECT_TRUE(last_exit.console_line.empty());
  }
}

TEST_F(WorldFileTest, SizeFailureWaitsForTheKey) {
  // With no key to come, the load waits (the scripted backend says so)
  // instead of ending on its own.
  WriteFile("s.wld", "10\r\n");
  // The file holds a width and no height, so the load reaches the message for a world that is too
  // big and then asks for a key.
  WorldFileName = "s.wld";
  EXPECT_THROW(LoadWorld(), ScriptExhausted);
}

}  // namespace
}  // namespace quorvin
