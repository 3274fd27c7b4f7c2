/*
 * Puts a fixed page of 42 rows on the screen, yellow at both ends and light cyan between, and
 * holds it until a key byte has been taken. The rows stand in constant tables in screen order, and
 * one pass writes them downwards, each row starting where the last one left the current position.
 * The earlier picture is not restored, so a caller draws its own screen again afterwards.
 */
#include "driver/help_page.h"

#include <array>
#include <string_view>

#include "display/screen_text.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace quorvin {

namespace {

// Rows 1-3, in yellow.
constexpr std::array<std::string_view, 3> TitleRows = {
    "Quorvin!  An implementation of Conways Game of Life, by the Quorvin Developers.",
    "",
    "",
};

// Rows 4-41, in light cyan. The colons of the key and file tables stand in
// column 7, the remarks in parentheses start in column 26.
constexpr std::array<std::string_view, 38> BodyRows = {
    "During the 'game', these keys have the following functions:",
    "",
    "H     : Help! (generates this help screen)",
    "Esc   : Exit the 'game'",
    "E     : Edit the world",
    "+, -  : Change the delay per cycle (from 0 to 32768 milliseconds)",
    "Space : Change display mode (block, cross, only status)",
    "",
    "",
    "The name of the datafile can be given at the command-line; otherwise, the",
    "program will ask for it, or will let you create a new one.",
    "The datafile has the following build-up:",
    "",
    "x     : World Size X",
    "y     : World Size Y     (x * y <= 65535)",
    "g     : Generation",
    "s     : Step delay       (s < 65535)",
    "d     : Drawing mode     (d = Block, Cross or Status)",
    "'The world itself:'      (text line)",
    "description of world",
    "",
    "The description of the world is just a map of the world; all 'dead' cells are",
    "represented by spaces, all 'live' cells can be represented by all other char-",
    "acters; the game itself uses the character '*' for output. The age of the cell",
    "is not represented in the file however; the age of all cells will be '1' when",
    "they are loaded from file. To make a new world, or fine-tune one, you can also",
    "use this program. To change one's size, you have to modify the datafile (which",
    "is much easier for you than adapting the editor is for me...).",
    "",
    "Any suggestions or remarks? Contact me at:",
    "E-mail : quorvin@example.org",
    "WWW    : https://www.example.org/quorvin/",
    "Mail   : Quorvin Developers",
    "         1 Example Street",
    "         12345 Exampletown",
    "         Exampleland",
    "",
    "",
};

// Row 42, in yellow.
constexpr std::string_view ClosingRow = "Press any key to go to game...";

}  // namespace

void ShowHelp() {
  // Also sets the current position to (0, 0), which row 1 relies on.
  ClearScreen();
  SetColor(Yellow);
  for (std::string_view row : TitleRows)
    WriteLine(row);
  SetColor(LightCyan);
  for (std::string_view row : BodyRows)
    WriteLine(row);
  SetColor(Yellow);
  WriteLine(ClosingRow);
  // Polls until a byte waits; nothing else of the program runs meanwhile, so a running world
  // stands still.
  while (!KeyPressed()) {
  }
  // Takes the byte away, or the next reader would act on it. The run loop's LastKey keeps the H
  // that opened the page, so Esc here leaves only the page.
  ReadKey();
}

}  // namespace quorvin
