// Screenshots: the 640 x 480 screen buffer written as a PNG file whose
// palette is the 16 standard colours (palette.h), pixel for pixel. Print
// Screen in the window takes one (TakeScreenshot).
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

namespace quorvin {

// Writes the screen buffer to a new file at `path` as an indexed PNG of 4 bits
// a pixel. An existing file is never replaced: that fails like any other
// error. On failure no file is left behind and `error` holds the reason.
bool WriteScreenshot(const std::string& path, std::string& error);

// The name of a screenshot taken at local time `when`, such as
// "quorvin-2026-12-22-153012.png"; attempt 2, 3, ... adds "-2", "-3", ...
// before the ".png".
std::string ScreenshotName(const std::tm& when, int attempt = 1);

struct ScreenshotOutcome {
  bool written = false;
  std::string path;   // the file written, or the one that could not be written
  std::string error;  // the reason, when not written
};

// Writes the screen into `directory` (empty: the current directory) under the
// first of the names for `when` that no file has yet.
ScreenshotOutcome SaveScreenshot(const std::string& directory, const std::tm& when);

// What Print Screen does: saves the screen into the current directory, named
// for the local time now. A failure is one line on `console`, naming the
// file and the reason; the program goes on either way.
bool TakeScreenshot(std::FILE* console = stderr);

}  // namespace quorvin
