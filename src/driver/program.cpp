#include "driver/program.h"

#include <cstdint>

#include "display/line_editor.h"
#include "display/screen_text.h"
#include "driver/help_page.h"
#include "driver/own_worlds.h"
#include "driver/run_loop.h"
#include "files/backup_files.h"
#include "files/file_names.h"
#include "files/text_file.h"
#include "files/world_file.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/program_state.h"
#include "platform/text.h"
#include "setup/new_world_dialog.h"
#include "setup/world_storage.h"
#include "world/world.h"

namespace quorvin {

std::string ExitAnswer;

namespace {

constexpr std::string_view WorldNamePrompt =
    "Give name of world to use; just 'enter' to make a new one, 'escape' to exit.";
// First words of exactly these print a text, or start in the user's own
// worlds folder, instead of naming a world.
constexpr std::string_view HelpOption = "--help";
constexpr std::string_view VersionOption = "--version";
constexpr std::string_view WorldsOption = "--worlds";
constexpr std::string_view Usage =
    R"(Usage: quorvin [WORLD]
  or:  quorvin --worlds
Conway's Game of Life on a world whose edges wrap round, in a window of
640 x 480 pixels and 16 colours. WORLD names a world file; without it the
program asks for a name, and just Enter there makes a new world.

  --worlds   run in your own worlds folder, as the desktop menu does; the
             first start makes it, with copies of the example worlds:
             ${XDG_DATA_HOME:-~/.local/share}/quorvin/worlds
  --help     show this help and exit
  --version  show the version and exit

The help page comes first; any key goes on. While the world runs: H help,
Space the drawing style, + and - the delay, E the cell editor, Esc stop (the
exit prompt then asks whether to write the world back to its file). In the
editor: arrows move, Space a cell, R random, C clear, S write, Esc back.
Ctrl+C ends the program at once and writes nothing; F11 full screen; Print
Screen saves a picture of the screen.

The manual: man quorvin
)";
constexpr std::string_view ExitQuestion = "Write new world to file? (Y/N) > ";
// "Y" and 15 blanks: the blanks wipe part of the status line behind the answer.
constexpr std::string_view ExitDefault = "Y               ";

bool Separates(char ch) {
  return static_cast<unsigned char>(ch) <= 32;
}

char FirstUpper(const std::string& text) {
  return text.empty() ? '\0' : static_cast<char>(UpCase(static_cast<std::uint8_t>(text[0])));
}

// Asks for world file names until one names an existing file (which is then
// loaded) or an empty answer has made a new world. Esc ends the program.
void AskForWorld() {
  WriteLine(WorldNamePrompt);
  do {
    if (EditLine("", WorldFileName)) {
      ActOnPendingStop();
      CloseGraph();
      EndProgram(0);
    }
    if (WorldFileName.empty()) {
      NewWorldDialog();
    } else if (FileExists(WorldFileName)) {
      LoadWorld();
    } else {
      WriteLine("");
      WriteLine("");
      WriteLine(CutText("File '" + WorldFileName + "' doesn't exist. Try again."));
      WorldFileName.clear();
    }
  } while (WorldFileName.empty());
}

// Asks on the status line's row whether to write the world back; every answer
// that does not start with Y or N is followed by a new one on the same row.
void AskToSave() {
  WriteAt(0, AreaHeight, ExitQuestion);
  do {
    EditLine(ExitDefault, ExitAnswer);
  } while (FirstUpper(ExitAnswer) != 'Y' && FirstUpper(ExitAnswer) != 'N');
  if (FirstUpper(ExitAnswer) == 'Y') SaveWorld();
}

void MainSequence(const std::vector<std::string>& arguments) {
  InitScreen();
  // The desktop menu's way in: the user's own worlds at hand, none named.
  const bool own_worlds = CommandLineArgument(arguments) == WorldsOption;
  if (own_worlds) EnterOwnWorlds();
  ShowHelp();
  const std::string argument = own_worlds ? std::string() : CommandLineArgument(arguments);
  if (!argument.empty()) {
    WorldFileName = argument;
    if (FileExists(WorldFileName)) {
      LoadWorld();
    } else {
      WorldFileName.clear();
    }
  }
  ClearScreen();
  if (WorldFileName.empty()) AskForWorld();
  RunLoop();
  AskToSave();
  FreeWorld();
  // A stop that came while the save wrote (which holds it back) ends the
  // program now that the file is whole.
  ActOnPendingStop();
  CloseGraph();
}

}  // namespace

std::string CommandLineArgument(const std::vector<std::string>& arguments) {
  std::string command_line;
  for (const std::string& argument : arguments) {
    command_line += ' ';
    command_line += argument;
  }
  std::size_t start = 0;
  while (start < command_line.size() && Separates(command_line[start]))
    ++start;
  std::size_t end = start;
  while (end < command_line.size() && !Separates(command_line[end]))
    ++end;
  return CutText(std::string_view(command_line).substr(start, end - start));
}

int RunProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // Answered before the window opens, so that they work without a display.
  const std::string first_word = CommandLineArgument(arguments);
  if (first_word == HelpOption) {
    out << Usage << std::flush;
    return 0;
  }
  if (first_word == VersionOption) {
    out << "quorvin " << QUORVIN_VERSION << '\n' << std::flush;
    return 0;
  }
  // Every run starts from the start-of-program state, however many runs came
  // before it in this process (tests run the program many times).
  ResetProgramState();
  // What the file layer tells the user meanwhile (a backup a killed save left) goes to `err`.
  SetFileNoticeStream(err);
  try {
    MainSequence(arguments);
    return 0;
  } catch (const ProgramExit& exit) {
    // Whatever ended the program, a world file still open is given up: a
    // temporary save file goes, and the old world is kept whole.
    const std::string kept = AbandonWorldFile();
    CloseGraph();
    if (!exit.console_line.empty()) {
      std::ostream& stream = exit.stream == ConsoleStream::Err ? err : out;
      stream << exit.console_line << '\n' << std::flush;
    }
    if (!kept.empty()) err << "The old world is kept in '" << kept << "'\n" << std::flush;
    return exit.code;
  }
}

int RunProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  return RunProgram(arguments, out, err);
}

void ResetExitPromptState() {
  ExitAnswer.clear();
}

namespace {
const StateReset exit_prompt_state_registered(ResetExitPromptState);
}  // namespace

}  // namespace quorvin
