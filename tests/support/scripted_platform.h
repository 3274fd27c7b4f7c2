// A test fixture base: the whole program's state fresh, the platform on a new
// scripted backend, graphics started; the state is reset again afterwards.
#pragma once

#include <gtest/gtest.h>

#include "hosts/script/scripted_backend.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/program_state.h"

namespace quorvin {

class ScriptedPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    SetBackend(&backend);
    int driver = Detect;
    int mode = 0;
    InitGraph(driver, mode, ".");
  }
  void TearDown() override {
    CloseGraph();
    SetBackend(nullptr);
    ResetProgramState();
  }

  ScriptedBackend backend;
};

}  // namespace quorvin
