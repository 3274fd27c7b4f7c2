// A test fixture base: the platform on a fresh scripted backend, graphics started.
#pragma once

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/scripted_backend.h"

namespace quorvin {

class ScriptedPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGraphicsState();
    ResetKeyboardState();
    ResetRandomState();
    SetBackend(&backend);
    int driver = Detect;
    int mode = 0;
    InitGraph(driver, mode, ".");
  }
  void TearDown() override {
    CloseGraph();
    SetBackend(nullptr);
  }

  ScriptedBackend backend;
};

}  // namespace quorvin
