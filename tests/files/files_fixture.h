// The files subsystem on a fresh scripted platform: the screen started and
// measured, no world, no pending file error, and the test inside a temporary
// directory of its own, so that file names are short and nothing is shared.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "display/cells.h"
#include "display/screen_text.h"
#include "files/file_error.h"
#include "files/world_file.h"
#include "platform/exit.h"
#include "support/scripted_platform.h"
#include "world/world.h"

namespace quorvin {

class FilesTest : public ScriptedPlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `bytes` to `name` (in the test's directory), replacing it.
  static void WriteFile(const std::string& name, std::string_view bytes);
  // The whole contents of `name`.
  static std::string ReadFile(const std::string& name);
  // The names in the test's directory, sorted.
  static std::string ListDirectory(const std::string& directory = ".");

  // Runs LoadWorld on `name`. 0 when it returned; otherwise the exit code,
  // with the exit kept in `last_exit`.
  int Load(const std::string& name);
  // Runs SaveWorld on `name` the same way.
  int Save(const std::string& name);

  ProgramExit last_exit;
  std::filesystem::path directory;

 private:
  std::filesystem::path old_directory;
};

// The lines joined, each ended by CR LF.
std::string CrLf(std::initializer_list<std::string_view> lines);
// The lines joined, each ended by LF alone.
std::string Lf(std::initializer_list<std::string_view> lines);

// The world's rows as text, "*" alive and "." dead, rows separated by "|".
std::string WorldPicture();

}  // namespace quorvin
