/*
 * Gives each test a private working directory and turns program exits into return values. SetUp
 * moves the process into a new temporary directory, so relative names given to the helpers land
 * there, and TearDown moves back before deleting it. Load and Save pass the name through the
 * global WorldFileName and catch ProgramExit.
 */
#include "files_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "setup/world_storage.h"

namespace quorvin {

namespace fs = std::filesystem;

void FilesTest::SetUp() {
  ScriptedPlatformTest::SetUp();
  InitScreen();
  std::string name = (fs::temp_directory_path() / "quorvin-files-XXXXXX").string();
  // mkdtemp fills in the X's inside name's own buffer, so the real path exists only after this
  // call.
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  directory = name;
  old_directory = fs::current_path();
  fs::current_path(directory);
}

void FilesTest::TearDown() {
  fs::current_path(old_directory);
  std::error_code ignored;
  // Directories a test made unwritable are opened up again so they can go.
  for (auto it = fs::recursive_directory_iterator(directory, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links; without the symlink test, permissions would change on a target
    // outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(directory, ignored);
  ScriptedPlatformTest::TearDown();
}

void FilesTest::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << name;
}

// A file that cannot be opened reads as an empty string, with no failure raised.
std::string FilesTest::ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FilesTest::ListDirectory(const std::string& where) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(where)) {
    names.insert(entry.path().filename().string());
  }
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : " ") + name;
  return list;
}

int FilesTest::Load(const std::string& name) {
  WorldFileName = name;
  try {
    LoadWorld();
  } catch (const ProgramExit& e) {
    // Written only on an exit, so after a 0 it still holds any earlier one.
    last_exit = e;
    return e.code;
  }
  return 0;
}

int FilesTest::Save(const std::string& name) {
  WorldFileName = name;
  try {
    SaveWorld();
  } catch (const ProgramExit& e) {
    last_exit = e;
    return e.code;
  }
  return 0;
}

std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines)
    (text += line) += "\r\n";
  return text;
}

std::string Lf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines)
    (text += line) += "\n";
  return text;
}

std::string WorldPicture() {
  std::string picture;
  // Counters are 32-bit because a 16-bit one would wrap at 65535 and never pass that limit.
  for (std::uint32_t y = 1; y <= WorldHeight; ++y) {
    // A 3 x 2 world with only (1, 1) alive gives "*..|...".
    if (y > 1) picture += '|';
    for (std::uint32_t x = 1; x <= WorldWidth; ++x) {
      picture +=
          CellAlive(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)) ? '*' : '.';
    }
  }
  return picture;
}

}  // namespace quorvin
