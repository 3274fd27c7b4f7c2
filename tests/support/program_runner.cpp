/*
 * Drives a test's script through the program and gathers what comes out. The script calls queue
 * input on the scripted backend and count key steps, and Check files its function under the count
 * reached so far. Run installs that backend and starts the program, whose own polls and waits then
 * deliver the steps and set off the checks. Both counters carry on from one Run to the next.
 */
#include "support/program_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "driver/program.h"
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/program_state.h"
#include "support/screen_reader.h"

namespace quorvin {

namespace {

// Runs the program with the working directory moved into `dir`, and moves it back.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// One pixel row above the 8-pixel text grid (59 * 8 = 472), so ReadRow cannot reach this line and
// StatusRow reads it by pixel position.
constexpr int StatusLineTop = 471;

}  // namespace

void ProgramRunner::CheckingBackend::Poll(bool drew_since_last_poll) {
  // The base call comes first because it may put a step's bytes into the stream; looking earlier
  // would miss them.
  ScriptedBackend::Poll(drew_since_last_poll);
  RunChecksIfDelivered();
}

void ProgramRunner::CheckingBackend::WaitForKey() {
  ScriptedBackend::WaitForKey();
  RunChecksIfDelivered();
}

// The stream is empty whenever the program asks the backend for keys, so keys
// waiting now mean a key step has just been delivered. Its bytes are in the
// stream but nothing has read them: the program's screen and state are still
// as they were before the key.
void ProgramRunner::CheckingBackend::RunChecksIfDelivered() {
  if (KeysWaiting() == 0) return;
  // Counted even when no check is filed for the step, so the index keeps pace with key_steps; the
  // first delivery is step 0.
  const std::size_t step = static_cast<std::size_t>(delivered++);
  if (step < checks.size()) {
    for (const auto& check : checks[step])
      check();
  }
}

ProgramRunner::ProgramRunner() {
  // mkdtemp overwrites the X's in place, so it needs a writable string, and afterwards pattern
  // holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvin-run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory";
  }
  dir_ = pattern;
}

ProgramRunner::~ProgramRunner() {
  ResetProgramState();
  // backend_ is destroyed right after this body, so the platform must not keep pointing at it.
  SetBackend(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

ProgramRunner& ProgramRunner::Keys(std::string_view bytes) {
  backend_.Keys(bytes);
  // One call is one step however many bytes it holds: Keys("abc") adds 1, not 3.
  ++backend_.key_steps;
  return *this;
}

ProgramRunner& ProgramRunner::Key(std::uint8_t byte) {
  backend_.Key(byte);
  ++backend_.key_steps;
  return *this;
}

ProgramRunner& ProgramRunner::Extended(std::uint8_t scan_code) {
  backend_.Extended(scan_code);
  ++backend_.key_steps;
  return *this;
}

ProgramRunner& ProgramRunner::CtrlBreak() {
  backend_.CtrlBreak();
  ++backend_.key_steps;
  return *this;
}

ProgramRunner& ProgramRunner::Idle(int polls) {
  backend_.Idle(polls);
  return *this;
}

ProgramRunner& ProgramRunner::Check(std::function<void()> check) {
  // After two key steps the count is 2, so the check goes into slot 2, ahead of the third key;
  // slots skipped by the resize stay empty.
  const std::size_t step = static_cast<std::size_t>(backend_.key_steps);
  if (backend_.checks.size() <= step) backend_.checks.resize(step + 1);
  backend_.checks[step].push_back(std::move(check));
  return *this;
}

void ProgramRunner::WriteFile(std::string_view name, std::string_view contents) const {
  std::ofstream file(PathOf(name), std::ios::binary | std::ios::trunc);
  file << contents;
  if (!file) ADD_FAILURE() << "cannot write " << PathOf(name);
}

std::string ProgramRunner::ReadFile(std::string_view name) const {
  std::ifstream file(PathOf(name), std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << PathOf(name);
    return {};
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

bool ProgramRunner::HasFile(std::string_view name) const {
  return std::filesystem::exists(PathOf(name));
}

std::vector<std::string> ProgramRunner::FileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunResult ProgramRunner::Run(const std::vector<std::string>& arguments) {
  SetBackend(&backend_);
  RunResult result;
  std::ostringstream out;
  std::ostringstream err;
  {
    WorkingDirectory in_dir(dir_);
    try {
      result.exit_code = RunProgram(arguments, out, err);
    } catch (const ScriptExhausted& dry) {
      // exit_code keeps its -1 here because RunProgram never returned; the output and screen so
      // far are still collected below.
      result.script_ran_dry = true;
      ADD_FAILURE() << dry.what();
    }
  }
  result.out = out.str();
  result.err = err.str();
  result.screen = ScreenPixels();
  // Starts at the first step that never came. With two key steps and a check after them, slot 2 is
  // filled while delivered stops at 2, so the check is reported.
  for (int step = backend_.delivered; step < static_cast<int>(backend_.checks.size()); ++step) {
    if (!backend_.checks[static_cast<std::size_t>(step)].empty()) {
      ADD_FAILURE() << "a check before key step " << step << " never ran (" << backend_.delivered
                    << " of " << backend_.key_steps << " key steps were delivered)";
      break;
    }
  }
  return result;
}

std::string WorldText(const std::vector<std::string>& rows, std::int32_t generation,
                      std::uint16_t step_delay, std::string_view style, int width, int height) {
  std::size_t w = 0;
  for (const std::string& row : rows)
    w = std::max(w, row.size());
  if (width >= 0) w = static_cast<std::size_t>(width);
  const std::size_t h = height >= 0 ? static_cast<std::size_t>(height) : rows.size();
  std::ostringstream text;
  text << w << "\t: World size X\r\n"
       << h << "\t: World size Y\r\n"
       << generation << "\t: Generation\r\n"
       << step_delay << "\t: Step delay\r\n"
       << style << "\t: Drawing mode\r\n"
       << "The world itself:\r\n";
  for (std::size_t y = 0; y < h; ++y) {
    std::string row = y < rows.size() ? rows[y] : std::string();
    // Cuts as well as pads: at width 2 the row "abc" becomes "ab", and rows beyond the list are
    // all blanks.
    row.resize(w, ' ');
    text << row << "\r\n";
  }
  return text.str();
}

std::string StatusRow() {
  std::string row = ReadTextAt(0, StatusLineTop, ScreenTextColumns);
  while (!row.empty() && row.back() == ' ')
    row.pop_back();
  return row;
}

}  // namespace quorvin
