// Runs the whole program in-process on the scripted backend: arguments, a key
// script and files in a temporary directory go in; the exit code, the console
// output, the files and the screen come out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/script/scripted_backend.h"
#include "platform/graphics.h"

namespace quorvin {

struct RunResult {
  int exit_code = -1;
  // What the program wrote to standard output and standard error.
  std::string out;
  std::string err;
  // The screen as the program left it.
  ScreenBuffer screen{};
  // True when the program still waited for keys after the script ran dry;
  // the failure is reported to the test as well.
  bool script_ran_dry = false;
};

class ProgramRunner {
 public:
  // Makes an empty temporary directory; the program runs inside it.
  ProgramRunner();
  // Removes the directory and puts the program's state back.
  ~ProgramRunner();
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  // Key script steps, taken in order. Each key step reaches the program as
  // one burst the next time it finds the key stream empty: in the run loop,
  // one step per cycle.
  ProgramRunner& Keys(std::string_view bytes);
  ProgramRunner& Key(std::uint8_t byte);
  ProgramRunner& Extended(std::uint8_t scan_code);
  ProgramRunner& CtrlBreak();
  // The next `polls` polls of an empty stream find nothing: in the run loop,
  // `polls` cycles without a key.
  ProgramRunner& Idle(int polls);
  // Runs `check` just before the next key step reaches the program, so it sees
  // the screen and the program's state as the user would before typing it.
  // A check after the last key step never runs and fails the test.
  ProgramRunner& Check(std::function<void()> check);

  // Makes InitGraph fail.
  void SetGraphicsFails(bool fails) { backend_.SetGraphicsFails(fails); }

  // Files in the program's directory.
  std::filesystem::path Dir() const { return dir_; }
  std::filesystem::path PathOf(std::string_view name) const { return dir_ / name; }
  void WriteFile(std::string_view name, std::string_view contents) const;
  std::string ReadFile(std::string_view name) const;
  bool HasFile(std::string_view name) const;
  // The names of the regular files in the directory, sorted.
  std::vector<std::string> FileNames() const;

  // Resets the program's state and runs it with `arguments` (those after the
  // program's name) in the temporary directory. The program's state and the
  // screen stay as it left them until the next run or the destructor.
  RunResult Run(const std::vector<std::string>& arguments = {});

  // The scripted backend, for its clock and counters.
  const ScriptedBackend& Backend() const { return backend_; }

 private:
  class CheckingBackend : public ScriptedBackend {
   public:
    void Poll(bool drew_since_last_poll) override;
    void WaitForKey() override;
    // Checks to run before key step i (counted from 0).
    std::vector<std::vector<std::function<void()>>> checks;
    int key_steps = 0;
    int delivered = 0;

   private:
    void RunChecksIfDelivered();
  };

  CheckingBackend backend_;
  std::filesystem::path dir_;
};

// A world file as the program writes it: W, H, generation, delay and style
// header, the title line, then `rows` padded with blanks to the width, every
// line ended by CR LF. W and H are taken from `rows` when not given.
std::string WorldText(const std::vector<std::string>& rows, std::int32_t generation = 0,
                      std::uint16_t step_delay = 0, std::string_view style = "Block",
                      int width = -1, int height = -1);

// The text at the status line's row (its top at y = 471), 80 columns, trailing blanks removed.
std::string StatusRow();

}  // namespace quorvin
