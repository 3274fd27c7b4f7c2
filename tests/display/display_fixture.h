// The display on a fresh scripted platform: graphics started by InitScreen,
// no world, Block style.
#pragma once

#include <string>

#include "display/cells.h"
#include "display/screen_text.h"
#include "support/scripted_platform.h"
#include "world/world.h"

namespace quorvin {

class DisplayTest : public ScriptedPlatformTest {
 protected:
  void SetUp() override {
    ScriptedPlatformTest::SetUp();
    InitScreen();
  }

  // Paints the whole screen in `colour`, so that what a drawing leaves black shows.
  static void PaintScreen(int colour) {
    SetFillStyle(SolidFill, colour);
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
  }
};

// The text as read back, without its trailing blanks.
inline std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace quorvin
