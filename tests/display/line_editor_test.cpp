// The line editor driven by key scripts: the text it returns, what stays on the
// screen, and the cursor mark as the user sees it while the editor waits.
#include "display/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/line_editor_detail.h"
#include "display_fixture.h"
#include "hosts/script/scripted_backend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "support/screen_reader.h"

namespace quorvin {
namespace {

// The lit pixels of one pixel row, as the cursor mark would show there.
struct MarkRow {
  int first = -1;  // leftmost lit x, -1 when nothing is lit
  int last = -1;
  int lit = 0;
  std::uint8_t colour = 0;
};

MarkRow ReadMarkRow(int y) {
  MarkRow row;
  for (int x = 0; x < ScreenWidth; ++x) {
    const std::uint8_t pixel = GetPixel(x, y);
    if (pixel == Black) continue;
    if (row.first < 0) row.first = x;
    row.last = x;
    row.colour = pixel;
    ++row.lit;
  }
  return row;
}

// A scripted keyboard that looks at the mark row every time the program
// waits for a key, i.e. the screen as the user sees it then.
class MarkRecordingBackend : public ScriptedBackend {
 public:
  void WaitForKey() override {
    seen.push_back(ReadMarkRow(mark_y));
    ScriptedBackend::WaitForKey();
  }
  int mark_y = 0;
  std::vector<MarkRow> seen;
};

// One key press of a script: a byte, or an extended key's scan code.
struct Press {
  bool extended;
  std::uint8_t byte;
};
Press K(std::uint8_t byte) {
  return {false, byte};
}
Press X(std::uint8_t scan_code) {
  return {true, scan_code};
}
const Press Enter = K(13);
const Press Esc = K(KeyEsc);
const Press Backspace = K(8);
const Press Right = X(ScanRight);
const Press Left = X(ScanLeft);
const Press Home = X(ScanHome);
const Press End = X(ScanEnd);
const Press Del = X(ScanDelete);

class LineEditorTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    SetBackend(&keys);
    ClearScreen();
  }

  // Writes the prompt on row 2 in yellow, so the field starts right after it.
  void Prompt(int x0 = 64, int y0 = 16) {
    SetColor(Yellow);
    MoveTo(x0 - 8 * CharW, y0);
    WriteAt(GetX(), GetY(), "Name? > ");
    field_x = x0;
    field_y = y0;
    keys.mark_y = y0 + CharH;
  }

  bool Edit(std::string_view default_text, const std::vector<Press>& script) {
    for (const Press& press : script) {
      if (press.extended) {
        keys.Extended(press.byte);
      } else {
        keys.Key(press.byte);
      }
    }
    return EditLine(default_text, text);
  }

  // The character position under which a mark row shows the mark, 0 for none.
  int MarkPosition(const MarkRow& row) const {
    if (row.lit == 0) return 0;
    EXPECT_EQ(row.lit, CharW + 1) << "one unbroken mark, both ends included";
    EXPECT_EQ(row.last - row.first, CharW);
    return (row.first - field_x) / CharW + 1;
  }
  std::vector<int> MarkPositionsSeen() const {
    std::vector<int> positions;
    for (const MarkRow& row : keys.seen)
      positions.push_back(MarkPosition(row));
    return positions;
  }

  MarkRecordingBackend keys;
  std::string text;
  int field_x = 0;
  int field_y = 0;
};

struct EditCase {
  const char* name;
  std::string default_text;
  std::vector<Press> script;
  std::string result;
  bool escaped;
  // Characters of the last text written: where the current position ends.
  int written;
  // The mark's character position each time the editor waited for a key.
  std::vector<int> marks;
};

TEST_F(LineEditorTest, KeyTable) {
  const std::vector<EditCase> cases = {
      {"enter first", "hello", {Enter}, "hello", false, 5, {1}},
      {"esc first", "hello", {Esc}, "hello", true, 5, {1}},
      {"esc keeps the edits",
       "hello",
       {Right, Right, K('X'), Esc},
       "heXllo",
       true,
       6,
       {1, 2, 3, 4}},
      {"backspace at the end", "hello", {End, Backspace, Enter}, "hell", false, 6, {1, 6, 5}},
      {"backspace at the start", "hello", {Backspace, Enter}, "hello", false, 5, {1, 1}},
      {"del at the start", "hello", {Home, Del, Enter}, "ello", false, 5, {1, 1, 1}},
      {"del past the end still redraws", "hello", {End, Del, Enter}, "hello", false, 6, {1, 6, 6}},
      {"left at the start", "hello", {Left, K('A'), Enter}, "Ahello", false, 6, {1, 1, 2}},
      {"right stops after the end",
       "ab",
       {Right, Right, Right, Right, K('Z'), Enter},
       "abZ",
       false,
       3,
       {1, 2, 3, 3, 3, 4}},
      {"del everything", "abc", {Del, Del, Del, Enter}, "", false, 1, {1, 1, 1, 1}},
      {"backspace everything",
       "abc",
       {End, Backspace, Backspace, Backspace, Enter},
       "",
       false,
       2,
       {1, 4, 3, 2, 1}},
      {"mark stays after del and moves cleanly",
       "abcd",
       {Right, Del, Right, Left, Home, Enter},
       "acd",
       false,
       4,
       {1, 2, 2, 3, 2, 1}},
      {"typing on empty", "", {K('h'), K('i'), Enter}, "hi", false, 2, {1, 2, 3}},
      {"other extended keys are swallowed whole",
       "ab",
       {X(ScanUp), X(59), X(ScanPageDown), Enter},
       "ab",
       false,
       2,
       {1, 1, 1, 1}},
      {"control bytes are ignored",
       "ab",
       {K(1), K(9), K(26), K(31), K(129), K(255), Enter},
       "ab",
       false,
       2,
       {1, 1, 1, 1, 1, 1, 1}},
      {"bytes 32 to 128 are typed",
       "",
       {K(32), K(127), K(128), K(129), Enter},
       " \x7f\x80",
       false,
       3,
       {1, 2, 3, 4, 4}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreen();
    keys.seen.clear();
    Prompt();
    EXPECT_EQ(Edit(c.default_text, c.script), c.escaped);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(GetX(), field_x + c.written * CharW);
    EXPECT_EQ(GetY(), field_y);
    EXPECT_EQ(MarkPositionsSeen(), c.marks);
    EXPECT_EQ(ReadMarkRow(field_y + CharH).lit, 0) << "no mark is left behind";
    EXPECT_TRUE(keys.ScriptDone());
  }
}

TEST_F(LineEditorTest, ScreenShowsTheTextAsEditedWithNothingLeftOver) {
  struct ScreenCase {
    std::vector<Press> script;
    const char* reads;
  };
  const std::vector<ScreenCase> cases = {
      {{Home, Del, Enter}, "Name? > ello"},
      {{End, Backspace, Backspace, Enter}, "Name? > hel"},
      {{Right, Right, K('-'), Enter}, "Name? > he-llo"},
      {{Del, Del, Del, Del, Del, Enter}, "Name? >"},
  };
  for (const ScreenCase& c : cases) {
    ClearScreen();
    Prompt();
    Edit("hello", c.script);
    EXPECT_EQ(ReadRow(2), c.reads);
    EXPECT_EQ(TextColourAt(field_x, field_y), text.empty() ? Black : Yellow);
  }
}

TEST_F(LineEditorTest, MarkRunsUnderTheCharacterInTheRowBelowTheText) {
  Prompt(40, 100);
  Edit("abcdef", {Right, Right, Enter});
  // At the third wait the cursor is on position 3: x0 + 16 .. x0 + 24 in row y0 + 8.
  ASSERT_EQ(keys.seen.size(), 3u);
  EXPECT_EQ(keys.seen[2].first, 40 + 16);
  EXPECT_EQ(keys.seen[2].last, 40 + 24);
  EXPECT_EQ(keys.seen[2].lit, 9);
  EXPECT_EQ(keys.seen[2].colour, Yellow) << "XOR over black in the caller's colour";
}

TEST_F(LineEditorTest, LeavesTheCallersColourAndCopyMode) {
  Prompt();
  Edit("ab", {Right, Enter});
  EXPECT_EQ(GetColor(), Yellow);
  // In copy mode a line over itself keeps its colour; in XOR mode it would vanish.
  Line(0, 300, 10, 300);
  Line(0, 300, 10, 300);
  EXPECT_EQ(GetPixel(5, 300), Yellow);
}

TEST_F(LineEditorTest, EditsTheAnswerVariableItself) {
  Prompt();
  text = "start.wld";
  Edit(text, {End, K('x'), Enter});
  EXPECT_EQ(text, "start.wldx");
}

// A full text of 255 characters. The field starts far left of the screen so
// that its last two character cells, 254 and 255, are the screen's columns 0
// and 1, and the cell after the field is column 2.
class FullTextTest : public LineEditorTest {
 protected:
  void SetUp() override {
    LineEditorTest::SetUp();
    field_x = -253 * CharW;
    field_y = 0;
    keys.mark_y = CharH;
    SetColor(White);
    MoveTo(field_x, field_y);
  }
  // The screen x at which the mark under `position` starts.
  int MarkX(int position) const { return field_x + (position - 1) * CharW; }
};

TEST_F(FullTextTest, TypingIntoAFullTextIsRefused) {
  const std::string full = std::string(254, 'a') + "z";
  EXPECT_FALSE(Edit(full, {End, K('q'), Home, K('q'), Enter}));
  EXPECT_EQ(text, full);
  EXPECT_EQ(ReadTextAt(0, 0, 3), "az ");
}

TEST_F(FullTextTest, CursorStopsOnTheLastCharacter) {
  const std::string full = std::string(254, 'a') + "z";
  Edit(full, {End, Right, Right, Backspace, Enter});
  // End and Right stop on the 'z' (position 255), so Backspace takes the 'a' before it.
  ASSERT_EQ(keys.seen.size(), 5u);
  for (int wait = 1; wait <= 3; ++wait)
    EXPECT_EQ(keys.seen[wait].first, MarkX(255)) << wait;
  EXPECT_EQ(text, std::string(253, 'a') + "z");
  EXPECT_EQ(keys.seen[4].first, MarkX(254));
}

TEST_F(FullTextTest, TypingThe255thCharacterLeavesTheCursorOnIt) {
  Edit(std::string(254, 'a'), {End, K('b'), K('c'), Del, Enter});
  ASSERT_EQ(keys.seen.size(), 5u);
  EXPECT_EQ(keys.seen[1].first, MarkX(255)) << "after the end of 254 characters";
  EXPECT_EQ(keys.seen[2].first, MarkX(255)) << "on the 'b', not past the field";
  EXPECT_EQ(keys.seen[2].lit, 9);
  EXPECT_EQ(keys.seen[3].first, MarkX(255)) << "'c' is refused";
  // Del takes the 'b'; the cursor is then just past the end of 254 characters.
  EXPECT_EQ(text, std::string(254, 'a'));
  EXPECT_EQ(ReadTextAt(0, 0, 3), "a  ");
  EXPECT_EQ(GetX(), field_x + 255 * CharW);
}

TEST_F(FullTextTest, DefaultLongerThan255IsCut) {
  Edit(std::string(300, 'a'), {Enter});
  EXPECT_EQ(text.size(), MaxTextLength);
}

TEST_F(FullTextTest, BackspaceRedrawOfA254CharacterTextIsCutTo255) {
  Edit(std::string(254, 'a') + "z", {End, Backspace, Enter});
  EXPECT_EQ(text.size(), 254u);
  EXPECT_EQ(GetX(), field_x + 255 * CharW) << "the text and two blanks, cut at 255";
  EXPECT_EQ(ReadTextAt(0, 0, 2), "z ");
}

}  // namespace
}  // namespace quorvin
