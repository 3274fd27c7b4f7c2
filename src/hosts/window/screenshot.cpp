#include "screenshot.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/graphics.h"
#include "platform/palette.h"

namespace quorvin {

namespace {

// Names tried for one second's screenshots before giving up.
constexpr int MaxAttempts = 1000;

// The outcome of one try at writing a file: 0, or the host's error number
// (-1 for a failure inside the PNG library), with `error` saying why.
int WritePng(const std::string& path, std::string& error) {
  // "x": create the file, fail when it exists; no other program's file and
  // no earlier screenshot is ever replaced.
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) {
    const int code = errno;
    error = std::strerror(code);
    return code;
  }

  // A copy of the screen, each pixel kept to the 16 palette numbers.
  const ScreenBuffer& screen = ScreenPixels();
  std::vector<png_byte> pixels(screen.begin(), screen.end());
  for (png_byte& pixel : pixels)
    pixel &= 0x0F;
  std::array<png_byte, 3 * VgaPalette.size()> colour_map{};
  for (std::size_t i = 0; i < VgaPalette.size(); ++i) {
    colour_map[3 * i] = VgaPalette[i].red;
    colour_map[3 * i + 1] = VgaPalette[i].green;
    colour_map[3 * i + 2] = VgaPalette[i].blue;
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = ScreenWidth;
  image.height = ScreenHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = VgaPalette.size();
  errno = 0;
  // With 16 colours in the map the library writes 4 bits a pixel.
  const bool encoded =
      png_image_write_to_stdio(&image, file, 0, pixels.data(), ScreenWidth, colour_map.data()) != 0;
  const int write_errno = errno;
  const bool stream_failed = std::ferror(file) != 0;
  const bool closed = std::fclose(file) == 0;
  const int close_errno = errno;
  int code = 0;
  if (!encoded || stream_failed) {
    code = stream_failed && write_errno != 0 ? write_errno : -1;
    error = code > 0 ? std::strerror(code) : image.message;
  } else if (!closed) {
    code = close_errno != 0 ? close_errno : -1;
    error = code > 0 ? std::strerror(code) : "the file could not be closed";
  }
  png_image_free(&image);
  if (code != 0) std::remove(path.c_str());
  return code;
}

}  // namespace

bool WriteScreenshot(const std::string& path, std::string& error) {
  return WritePng(path, error) == 0;
}

std::string ScreenshotName(const std::tm& when, int attempt) {
  std::array<char, 64> stamp{};
  const std::size_t length =
      std::strftime(stamp.data(), stamp.size(), "quorvin-%Y-%m-%d-%H%M%S", &when);
  std::string name(stamp.data(), length);
  if (attempt > 1) {
    name += '-';
    name += std::to_string(attempt);
  }
  name += ".png";
  return name;
}

ScreenshotOutcome SaveScreenshot(const std::string& directory, const std::tm& when) {
  ScreenshotOutcome outcome;
  for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
    const std::string name = ScreenshotName(when, attempt);
    outcome.path = directory.empty() ? name : (std::filesystem::path(directory) / name).string();
    const int code = WritePng(outcome.path, outcome.error);
    if (code != EEXIST) {
      outcome.written = code == 0;
      if (outcome.written) outcome.error.clear();
      return outcome;
    }
  }
  outcome.error = "every name for this second is taken";
  return outcome;
}

bool TakeScreenshot(std::FILE* console) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const ScreenshotOutcome outcome = SaveScreenshot("", local);
  if (!outcome.written && console != nullptr) {
    std::fprintf(console, "quorvin: screenshot not written to '%s': %s\n", outcome.path.c_str(),
                 outcome.error.c_str());
    std::fflush(console);
  }
  return outcome.written;
}

}  // namespace quorvin
