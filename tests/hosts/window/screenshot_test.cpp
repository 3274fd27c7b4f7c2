// Screenshots: the PNG file read back with libpng and compared with the
// screen buffer pixel for pixel; the names; failures reported, never fatal.
#include "screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files/unprivileged.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "support/scripted_platform.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

// std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11,
// while the day stays as given.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  return when;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which ReadPng then reports as having no PNG header.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file names in `directory`, sorted.
std::vector<std::string> FileNames(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every colour on every row, in a pattern that changes from one pixel to the
// next (so that the two pixels sharing a byte of the file always differ),
// with the program's own kinds of drawing on top.
void DrawEveryColour() {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      // A step to the right adds 7, or 8 where x / 16 goes up, and neither is a multiple of 16: in
      // row 0, x = 15 gives 105 % 16 = 9 and x = 16 gives 113 % 16 = 1. As 7 is odd, 16 pixels
      // with the same x / 16 take all 16 colours.
      SetFillStyle(SolidFill, (x * 7 + y * 3 + x / 16) % 16);
      Bar(x, y, x, y);
    }
  }
  SetFillStyle(SolidFill, Black);
  Bar(100, 100, 539, 139);
  SetColor(Yellow);
  MoveTo(104, 104);
  OutText("Quorvin screenshot");
  SetColor(LightGreen);
  Line(0, 479, 639, 0);
}

// A PNG file read back: its header fields and its pixels as the library
// gives them, once as palette numbers with the file's palette and once as
// the colours any viewer shows.
struct ReadBack {
  bool ok = false;
  std::string error;
  int bit_depth = 0;
  int colour_type = 0;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> colours;
};

// Reads four bytes, most significant first: 00 00 02 80 gives 640. The cast to an unsigned byte is
// needed because a negative char would spread its sign into the higher bits. The caller must make
// sure that four bytes exist from `at` on.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Depth and colour type come from the raw header because libpng's simplified interface converts
// the pixels to the format asked for and would hide how they are stored. On failure `ok` stays
// false and `error` holds the reason.
ReadBack ReadPng(const fs::path& path) {
  ReadBack result;
  // The header chunk always comes first: 8 signature bytes, the chunk's
  // length and name, then width, height, bit depth and colour type.
  const std::string bytes = ReadWhole(path);
  // 26 bytes reach through the colour type at offset 25, so the fixed offsets below stay inside
  // the string.
  if (bytes.size() < 26 || bytes.compare(12, 4, "IHDR") != 0) {
    result.error = "no PNG header";
    return result;
  }
  result.width = BigEndian(bytes, 16);
  result.height = BigEndian(bytes, 20);
  result.bit_depth = static_cast<std::uint8_t>(bytes[24]);
  result.colour_type = static_cast<std::uint8_t>(bytes[25]);

  // One png_image read delivers one format, so the file is opened afresh for the second pass.
  for (const bool as_indices : {true, false}) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
      result.error = image.message;
      return result;
    }
    // The format has to be set before the two buffers are sized, since both size macros compute
    // from it.
    image.format = as_indices ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    std::vector<png_byte> colour_map(PNG_IMAGE_COLORMAP_SIZE(image));
    // A row stride of 0 means rows without padding, so element i of the result is pixel i in row
    // order and lines up with the screen buffer.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0,
                              as_indices ? colour_map.data() : nullptr) == 0) {
      result.error = image.message;
      png_image_free(&image);
      return result;
    }
    if (as_indices) {
      result.indices.assign(pixels.begin(), pixels.end());
      for (png_uint_32 i = 0; i < image.colormap_entries; ++i)
        result.palette.push_back({colour_map[3 * i], colour_map[3 * i + 1], colour_map[3 * i + 2]});
    } else {
      for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
        result.colours.push_back({pixels[i], pixels[i + 1], pixels[i + 2]});
    }
    png_image_free(&image);
  }
  result.ok = true;
  return result;
}

bool operator==(const Rgb& a, const Rgb& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The screen on a scripted backend, and a fresh directory to write into.
class ScreenshotTest : public ScriptedPlatformTest {
 protected:
  void SetUp() override {
    ScriptedPlatformTest::SetUp();
    // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds
    // the name of the new directory.
    std::string pattern = (fs::temp_directory_path() / "quorvin-shot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
    std::array<char, PATH_MAX> here{};
    ASSERT_NE(getcwd(here.data(), here.size()), nullptr);
    old_directory = here.data();
  }
  void TearDown() override {
    // Leaves the temporary directory before deleting it, since some tests make it the working
    // directory.
    EXPECT_EQ(chdir(old_directory.c_str()), 0);
    if (!directory.empty()) {
      // One test takes away write permission, without which the contents could not be deleted.
      fs::permissions(directory, fs::perms::owner_all);
      fs::remove_all(directory);
    }
    ScriptedPlatformTest::TearDown();
  }

  fs::path directory;
  std::string old_directory;
};

// The palette numbers and the decoded colours are checked separately, because right numbers with a
// wrong palette would still show a wrong picture.
TEST_F(ScreenshotTest, FileHoldsTheScreenPixelForPixelInThePalette) {
  DrawEveryColour();
  const fs::path path = directory / "shot.png";
  std::string error;
  ASSERT_TRUE(WriteScreenshot(path.string(), error)) << error;

  const ReadBack png = ReadPng(path);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 4);
  ASSERT_EQ(png.palette.size(), VgaPalette.size());
  for (std::size_t i = 0; i < VgaPalette.size(); ++i)
    EXPECT_TRUE(png.palette[i] == VgaPalette[i]) << "palette entry " << i;

  const ScreenBuffer& screen = ScreenPixels();
  ASSERT_EQ(png.indices.size(), screen.size());
  ASSERT_EQ(png.colours.size(), screen.size());
  std::array<bool, 16> seen{};
  int wrong = 0;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    seen[screen[i]] = true;
    if (png.indices[i] == screen[i] && png.colours[i] == VgaPalette[screen[i]]) continue;
    // Five pixels at most are reported in detail, but the counting goes on, so the total below is
    // complete. Index 1285 is reported as (5, 2).
    if (++wrong <= 5) {
      ADD_FAILURE() << "pixel (" << i % ScreenWidth << ", " << i / ScreenWidth << "): screen "
                    << int{screen[i]} << ", file " << int{png.indices[i]};
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }))
      << "the picture must use every colour";
}

// The first attempt has no count in its name and later ones end in the attempt number. Single
// digits are padded with zeros: 9:03:07 becomes 090307.
TEST_F(ScreenshotTest, NamesCarryTheDateAndTimeAndACountWhenTaken) {
  struct Case {
    std::tm when;
    int attempt;
    std::string name;
  };
  const Case cases[] = {
      {Time(2026, 12, 22, 15, 30, 12), 1, "quorvin-2026-12-22-153012.png"},
      {Time(2027, 1, 5, 9, 3, 7), 1, "quorvin-2027-01-05-090307.png"},
      {Time(2027, 1, 5, 0, 0, 0), 2, "quorvin-2027-01-05-000000-2.png"},
      {Time(2027, 1, 5, 23, 59, 59), 13, "quorvin-2027-01-05-235959-13.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScreenshotName(c.when, c.attempt), c.name);
}

// The file already there holds the plain name, so the first save moves on to -2, and the next one,
// with the same time, finds that taken too and gets -3.
TEST_F(ScreenshotTest, NeverReplacesAFile) {
  const std::tm when = Time(2026, 12, 22, 15, 30, 12);
  std::ofstream(directory / "quorvin-2026-12-22-153012.png") << "not ours";

  const ScreenshotOutcome second = SaveScreenshot(directory.string(), when);
  const ScreenshotOutcome third = SaveScreenshot(directory.string(), when);
  ASSERT_TRUE(second.written) << second.error;
  ASSERT_TRUE(third.written) << third.error;
  EXPECT_EQ(second.path, (directory / "quorvin-2026-12-22-153012-2.png").string());
  EXPECT_EQ(third.path, (directory / "quorvin-2026-12-22-153012-3.png").string());
  EXPECT_EQ(ReadWhole(directory / "quorvin-2026-12-22-153012.png"), "not ours");
  EXPECT_TRUE(ReadPng(second.path).ok);

  // Written to a name that is taken, the file is refused and kept.
  std::string error;
  EXPECT_FALSE(WriteScreenshot((directory / "quorvin-2026-12-22-153012.png").string(), error));
  EXPECT_EQ(error, "File exists");
  EXPECT_EQ(ReadWhole(directory / "quorvin-2026-12-22-153012.png"), "not ours");
}

TEST_F(ScreenshotTest, PrintScreenWritesIntoTheCurrentDirectorySilently) {
  // TakeScreenshot is given no directory, so the working directory decides where the file lands.
  ASSERT_EQ(chdir(directory.c_str()), 0);
  std::FILE* console = std::tmpfile();
  ASSERT_NE(console, nullptr);
  EXPECT_TRUE(TakeScreenshot(console));
  EXPECT_EQ(std::ftell(console), 0) << "nothing is reported when the file was written";
  std::fclose(console);

  const std::vector<std::string> names = FileNames(directory);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(quorvin-20\d\d-[01]\d-[0-3]\d-)"
                                                    R"([0-2]\d[0-5]\d[0-6]\d\.png)")))
      << names[0];
  EXPECT_TRUE(ReadPng(directory / names[0]).ok);
}

// The outcome names the file that was tried even though nothing was written. The empty listing
// also shows that the missing directory was not created.
TEST_F(ScreenshotTest, MissingDirectoryIsReportedAndLeavesNoFile) {
  const ScreenshotOutcome outcome =
      SaveScreenshot((directory / "missing").string(), Time(2026, 12, 22, 15, 30, 12));
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(outcome.path, (directory / "missing" / "quorvin-2026-12-22-153012.png").string());
  EXPECT_EQ(outcome.error, "No such file or directory");
  EXPECT_TRUE(FileNames(directory).empty());
}

TEST_F(ScreenshotTest, UnwritableDirectoryIsOneConsoleLineAndTheProgramGoesOn) {
  // Permission bits do not stop the superuser, so the refusal below can be seen only by an
  // ordinary user.
  if (RerunUnprivileged()) return;
  // Read and search permission stay, so the chdir still works while creating a file is refused.
  fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
  ASSERT_EQ(chdir(directory.c_str()), 0);
  std::FILE* console = std::tmpfile();
  ASSERT_NE(console, nullptr);

  bool written = true;
  EXPECT_NO_THROW(written = TakeScreenshot(console));
  EXPECT_FALSE(written);
  // A stream that was written to must be repositioned before it is read.
  std::rewind(console);
  std::array<char, 512> line{};
  ASSERT_NE(std::fgets(line.data(), static_cast<int>(line.size()), console), nullptr);
  EXPECT_TRUE(std::regex_match(
      line.data(),
      std::regex(
          R"(quorvin: screenshot not written to 'quorvin-[-0-9]+\.png': Permission denied\n)")))
      << line.data();
  EXPECT_EQ(std::fgets(line.data(), static_cast<int>(line.size()), console), nullptr)
      << "one line only";
  std::fclose(console);

  // The screen is still there to draw on, and a later screenshot can succeed.
  Bar(0, 0, 9, 9);
  // No fill style was set in this test, so the bar uses the default solid white.
  EXPECT_EQ(GetPixel(5, 5), White);
  fs::permissions(directory, fs::perms::owner_all);
  EXPECT_TRUE(TakeScreenshot(console = std::tmpfile()));
  std::fclose(console);
}

}  // namespace
}  // namespace quorvin
