// The cell editor: its keys, the blinking cursor, R, C and S, and what it
// leaves behind for the run loop.
#include "setup/cell_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "setup/setup_fixture.h"
#include "support/screen_reader.h"

namespace quorvin {
namespace {

class CellEditorTest : public SetupTest {
 protected:
  // An empty world that fits the screen, with a file name for S.
  void MakeWorld(std::uint16_t w, std::uint16_t h) {
    ASSERT_TRUE(AllocWorld(w, h));
    ASSERT_FALSE(FitCells(w, h));
    WorldFileName = "edited.wld";
  }

  // Runs the editor over the script, which must end it; a script that does
  // not would make the editor poll a dry script and throw.
  void Edit() {
    ASSERT_NO_THROW(EditWorld());
    EXPECT_TRUE(backend.ScriptDone());
  }
};

using Cell = std::pair<int, int>;

std::set<Cell> LiveCells() {
  std::set<Cell> live;
  for (std::uint16_t y = 1; y <= WorldHeight; ++y) {
    for (std::uint16_t x = 1; x <= WorldWidth; ++x) {
      if (CellAlive(x, y)) live.insert({x, y});
    }
  }
  return live;
}

TEST_F(CellEditorTest, EscAtOnceLeavesTheCellsAndResetsTheRest) {
  MakeWorld(10, 10);
  Cells[CellIndex(2, 1)] = 7;
  Cells[CellIndex(3, 2)] = 1;
  Cells[CellIndex(10, 10)] = 255;
  const std::vector<std::uint8_t> cells_before = GridContents(Cells);
  for (std::uint16_t i = 0; i < GridSize; ++i) {
    Shown[i] = 3;
    Counts[i] = 9;
  }
  Generation = 1234;
  StepDelay = 750;
  CurrentStyle = DrawStyle::Cross;
  backend.Key(KeyEsc);

  Edit();

  EXPECT_EQ(GridContents(Cells), cells_before);
  EXPECT_EQ(GridContents(Shown), std::vector<std::uint8_t>(GridSize, 0));
  EXPECT_EQ(GridContents(Counts), NeighbourCountsOfCells());
  EXPECT_EQ(Generation, 0);
  EXPECT_EQ(StepDelay, 750);
  EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
}

TEST_F(CellEditorTest, DrawsBlocksInTheirAgeColoursUnderTheHelpLine) {
  MakeWorld(10, 10);
  Cells[CellIndex(2, 1)] = 7;   // colour 15
  Cells[CellIndex(3, 4)] = 12;  // colour 9
  CurrentStyle = DrawStyle::Cross;
  SetColor(Yellow);
  backend.Key(KeyEsc);

  Edit();

  // Blocks, not crosses: a pixel off both diagonals is lit.
  const CellCorners c = CellRect(2, 1);
  EXPECT_EQ(GetPixel(c.x1 + 3, c.y1), White);
  EXPECT_EQ(CellColour(3, 4), LightBlue);
  EXPECT_EQ(CellColour(4, 4), Black);
  // The one pass drew the cursor.
  EXPECT_EQ(CellColour(1, 1), LightGreen);
  const std::string help =
      "Crsr:move; Space:edit cell; R:randomize; C:clear; Esc:exit; S:update file.";
  EXPECT_EQ(ReadTextAt(0, AreaHeight, static_cast<int>(help.size())), help);
  EXPECT_EQ(TextColourAt(0, AreaHeight), Yellow);
}

// A key of the script: a plain byte, or an extended key (0, scan code).
struct ScriptKey {
  bool extended;
  std::uint8_t byte;
};
constexpr ScriptKey Plain(std::uint8_t byte) {
  return {false, byte};
}
constexpr ScriptKey Ext(std::uint8_t scan) {
  return {true, scan};
}

struct KeyCase {
  const char* name;
  std::uint16_t w, h;
  std::vector<ScriptKey> keys;  // Esc follows, unless the keys end the editor
  std::set<Cell> live_after;
};

TEST_F(CellEditorTest, KeysMoveAndToggleTheCursorCell) {
  const std::vector<KeyCase> cases = {
      {"space sets", 3, 3, {Plain(' ')}, {{1, 1}}},
      {"space twice", 3, 3, {Plain(' '), Plain(' ')}, {}},
      {"down arrow", 3, 3, {Ext(ScanDown), Plain(' ')}, {{1, 2}}},
      {"right arrow", 3, 3, {Ext(ScanRight), Plain(' ')}, {{2, 1}}},
      {"right, left", 3, 3, {Ext(ScanRight), Ext(ScanLeft), Plain(' ')}, {{1, 1}}},
      {"down, up", 3, 3, {Ext(ScanDown), Ext(ScanUp), Plain(' ')}, {{1, 1}}},
      {"plain 208", 3, 3, {Plain(208), Plain(' ')}, {{1, 2}}},
      {"plain 205", 3, 3, {Plain(205), Plain(' ')}, {{2, 1}}},
      {"plain 205, 203", 3, 3, {Plain(205), Plain(203), Plain(' ')}, {{1, 1}}},
      {"plain 208, 200", 3, 3, {Plain(208), Plain(200), Plain(' ')}, {{1, 1}}},
      {"up and left stop at the edge", 3, 3, {Ext(ScanUp), Ext(ScanLeft), Plain(' ')}, {{1, 1}}},
      {"right and down stop at the edge",
       3,
       2,
       {Plain(205), Plain(205), Plain(205), Plain(208), Plain(208), Plain(' ')},
       {{3, 2}}},
      {"1 x 1: no arrow moves",
       1,
       1,
       {Ext(ScanRight), Ext(ScanDown), Ext(ScanLeft), Ext(ScanUp), Plain(205), Plain(208),
        Plain(' ')},
       {{1, 1}}},
      {"Alt+Down folds to space", 3, 3, {Ext(0xA0)}, {{1, 1}}},
      {"scan code 0x20 is no space", 3, 3, {Ext(0x20)}, {}},
      {"other keys do nothing", 3, 3, {Plain('x'), Plain(255), Plain(13)}, {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorldState();
    MakeWorld(c.w, c.h);
    for (const ScriptKey& k : c.keys) {
      if (k.extended) {
        backend.Extended(k.byte);
      } else {
        backend.Key(k.byte);
      }
    }
    backend.Key(KeyEsc);
    Edit();
    EXPECT_EQ(LiveCells(), c.live_after);
  }
}

TEST_F(CellEditorTest, AltLeftFoldsToEscAndEndsTheEditor) {
  MakeWorld(3, 3);
  Generation = 5;
  backend.Extended(0x9B);  // nothing after it: the editor must not poll again
  Edit();
  EXPECT_EQ(Generation, 0);
}

TEST_F(CellEditorTest, SpaceKillsALiveCellOfAnyAge) {
  MakeWorld(3, 3);
  Cells[CellIndex(1, 1)] = 200;
  backend.Key(' ').Key(KeyEsc);
  Edit();
  EXPECT_TRUE(LiveCells().empty());
}

// A scripted backend that notes, at every poll that finds no key, the time,
// the colour of one cell and whether anything was drawn since the last poll.
class CursorWatch : public ScriptedBackend {
 public:
  struct Sample {
    std::uint64_t ms;
    std::uint8_t colour;
    bool drew;
  };
  CursorWatch(std::uint16_t x, std::uint16_t y) : x_(x), y_(y) { SetPollMs(PollMs); }
  void Poll(bool drew_since_last_poll) override {
    ScriptedBackend::Poll(drew_since_last_poll);
    if (KeysWaiting() == 0)
      samples.push_back({Milliseconds(), CellColour(x_, y_), drew_since_last_poll});
  }
  // Each poll takes this long, about what a real one takes while it naps.
  static constexpr std::uint32_t PollMs = 4;
  std::vector<Sample> samples;

 private:
  std::uint16_t x_, y_;
};

class CursorBlinkTest : public CellEditorTest {
 protected:
  // Runs the editor on `watch`, whose script must end it.
  void EditOn(CursorWatch& watch) {
    SetBackend(&watch);
    ASSERT_NO_THROW(EditWorld());
    EXPECT_TRUE(watch.ScriptDone());
    SetBackend(&backend);
  }
};

// Left alone, the cursor is seen to blink like a cursor: a few changes a
// second, lit and dark for about the same time, never one state for a second,
// and nothing drawn between the changes. That holds whether the backend naps a
// few milliseconds per poll (the window) or rests until the time the editor
// says its next change is due (the page): resting there misses no change, and
// costs about one poll per change.
TEST_F(CursorBlinkTest, BlinksAtAPaceAPersonSees) {
  struct WaitCase {
    const char* name;
    bool rests_until_due;
    int idle_polls;
  };
  const WaitCase waits[] = {{"napping per poll", false, 3000 / CursorWatch::PollMs},
                            {"resting until due", true, 20}};
  for (const WaitCase& wait : waits) {
    for (const bool alive : {false, true}) {
      SCOPED_TRACE(std::string(wait.name) + (alive ? ", on a live cell" : ", on a dead cell"));
      ResetWorldState();
      MakeWorld(4, 4);
      if (alive) Cells[CellIndex(1, 1)] = 3;
      CursorWatch watch(1, 1);
      watch.SetRestsUntilDue(wait.rests_until_due);
      watch.Idle(wait.idle_polls).Key(KeyEsc);
      EditOn(watch);

      // The first poll comes before the first pass drew the cursor.
      const std::vector<CursorWatch::Sample> samples(watch.samples.begin() + 1,
                                                     watch.samples.end());
      ASSERT_GT(samples.size(), 10u);
      EXPECT_EQ(samples.front().colour, LightGreen) << "the cursor starts lit";
      int changes = 0;
      int drawing_polls = 0;
      std::uint64_t lit_ms = 0;
      std::uint64_t longest_ms = 0;
      std::uint64_t state_start = samples.front().ms;
      for (std::size_t i = 1; i < samples.size(); ++i) {
        const CursorWatch::Sample& s = samples[i];
        ASSERT_TRUE(s.colour == LightGreen || s.colour == Black) << int{s.colour};
        const std::uint64_t step = s.ms - samples[i - 1].ms;
        if (samples[i - 1].colour == LightGreen) lit_ms += step;
        if (s.drew) ++drawing_polls;
        if (s.colour != samples[i - 1].colour) {
          ++changes;
          longest_ms = std::max(longest_ms, s.ms - state_start);
          state_start = s.ms;
        }
      }
      const double seconds = static_cast<double>(samples.back().ms - samples.front().ms) / 1000;
      EXPECT_GE(seconds, 2.5);
      EXPECT_GE(changes / seconds, 2.0);
      EXPECT_LE(changes / seconds, 4.0);
      EXPECT_LE(longest_ms, 1000u);
      EXPECT_NEAR(static_cast<double>(lit_ms) / 1000 / seconds, 0.5, 0.1);
      EXPECT_EQ(drawing_polls, changes) << "a pass drew between blink changes";
      if (wait.rests_until_due) {
        EXPECT_LE(samples.size(), 2u * static_cast<std::size_t>(changes) + 2)
            << "the editor did not say when its next change is due";
      }
    }
  }
}

// Whatever a key does, the cursor is lit right after it, even when the blink
// was dark just then: the user sees where it is and where it went.
TEST_F(CursorBlinkTest, AKeyShowsTheCursorLitAtOnce) {
  struct KeyCase {
    const char* name;
    std::uint8_t key;
    std::uint16_t x, y;  // where the cursor is after the key
  };
  const KeyCase cases[] = {
      {"Right", 205, 2, 1}, {"Down", 208, 1, 2}, {"Space", ' ', 1, 1},
      {"C", 'c', 1, 1},     {"R", 'r', 1, 1},    {"a key of no command", 'x', 1, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorldState();
    MakeWorld(4, 4);
    CursorWatch watch(c.x, c.y);
    // The blink is dark from 300 ms to 600 ms; the key comes at about 400 ms.
    watch.Idle(400 / CursorWatch::PollMs).Key(c.key).Idle(1).Key(KeyEsc);
    EditOn(watch);
    ASSERT_GE(watch.samples.size(), 2u);
    const std::size_t before_key = watch.samples.size() - 2;
    if (c.x == 1 && c.y == 1) {
      EXPECT_EQ(watch.samples[before_key].colour, Black) << "the blink was dark before the key";
    }
    EXPECT_EQ(watch.samples.back().colour, LightGreen);
  }
}

TEST_F(CellEditorTest, MovingRedrawsTheCellLeftFromItsAge) {
  MakeWorld(4, 4);
  Cells[CellIndex(1, 1)] = 3;  // colour 3
  backend.Key(205).Key(208).Key(KeyEsc);
  // Pass 1 redraws (1,1) and draws the cursor on (2,1); pass 2 redraws (2,1)
  // as the dead cell it is and blinks the cursor off on (2,2); pass 3 draws it.
  Edit();
  EXPECT_EQ(CellColour(1, 1), Cyan);
  EXPECT_EQ(CellColour(2, 1), Black);
  EXPECT_EQ(CellColour(2, 2), LightGreen);
}

TEST_F(CellEditorTest, RandomizeFillsTheWorldAndTheCountsAreRebuilt) {
  for (const char key : {'R', 'r'}) {
    SCOPED_TRACE(key);
    ResetWorldState();
    MakeWorld(20, 20);
    Generation = 8;
    backend.Idle(1).Key(key).Key(KeyEsc);
    Edit();

    const std::size_t live = LiveCells().size();
    EXPECT_GT(live, 100u);
    EXPECT_LT(live, 300u);
    for (std::uint16_t i = 0; i < GridSize; ++i)
      ASSERT_LE(Cells[i], 1);
    EXPECT_EQ(GridContents(Counts), NeighbourCountsOfCells());
    EXPECT_EQ(Generation, 0);
    // Redrawn as blocks of age 1, the cursor lit on its cell.
    EXPECT_EQ(CellColour(1, 1), LightGreen);
    for (std::uint16_t y = 1; y <= 20; ++y) {
      for (std::uint16_t x = 1; x <= 20; ++x) {
        if (x == 1 && y == 1) continue;
        ASSERT_EQ(CellColour(x, y), CellAlive(x, y) ? Blue : Black) << x << "," << y;
      }
    }
  }
}

TEST_F(CellEditorTest, ClearEmptiesTheWorld) {
  for (const char key : {'C', 'c'}) {
    SCOPED_TRACE(key);
    ResetWorldState();
    MakeWorld(4, 4);
    Cells[CellIndex(2, 2)] = 4;
    Cells[CellIndex(4, 3)] = 1;
    Generation = 77;
    backend.Idle(1).Key(key).Key(KeyEsc);
    Edit();
    EXPECT_TRUE(LiveCells().empty());
    EXPECT_EQ(Generation, 0);
    EXPECT_EQ(CellColour(2, 2), Black);
    EXPECT_EQ(CellColour(4, 3), Black);
  }
}

TEST_F(CellEditorTest, SaveWritesTheStyleOfTheRunLoopAndKeepsDrawingBlocks) {
  for (const char key : {'S', 's'}) {
    SCOPED_TRACE(key);
    ResetWorldState();
    MakeWorld(3, 2);
    Cells[CellIndex(1, 1)] = 1;
    Cells[CellIndex(3, 2)] = 6;
    Generation = 17;
    StepDelay = 250;
    CurrentStyle = DrawStyle::Cross;
    // S, then a move right redraws (1,1), then Esc.
    backend.Key(key).Key(205).Key(KeyEsc);
    Edit();

    EXPECT_EQ(ReadWholeFile("edited.wld"),
              "3\t: World size X\r\n"
              "2\t: World size Y\r\n"
              "17\t: Generation\r\n"
              "250\t: Step delay\r\n"
              "Cross\t: Drawing mode\r\n"
              "The world itself:\r\n"
              "*  \r\n"
              "  *\r\n");
    const CellCorners c = CellRect(1, 1);
    EXPECT_EQ(GetPixel(c.x1 + 3, c.y1), Blue) << "the cell left was not drawn as a block";
    EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
    // Nothing on the screen tells of the save: the help line stands unchanged.
    EXPECT_EQ(ReadTextAt(0, AreaHeight, 5), "Crsr:");
  }
}

TEST_F(CellEditorTest, SaveAfterClearWritesGenerationZero) {
  MakeWorld(2, 2);
  Cells[CellIndex(2, 1)] = 1;
  Generation = 99;
  CurrentStyle = DrawStyle::Status;
  backend.Key('c').Key('s').Key(KeyEsc);
  Edit();
  EXPECT_EQ(ReadWholeFile("edited.wld"),
            "2\t: World size X\r\n"
            "2\t: World size Y\r\n"
            "0\t: Generation\r\n"
            "0\t: Step delay\r\n"
            "Status\t: Drawing mode\r\n"
            "The world itself:\r\n"
            "  \r\n"
            "  \r\n");
}

TEST_F(CellEditorTest, EditsReachTheCountsOnlyAtTheEnd) {
  MakeWorld(5, 5);
  // A row of three made by hand: the counts must describe it afterwards.
  backend.Key(208).Key(' ').Key(205).Key(' ').Key(205).Key(' ').Key(KeyEsc);
  Edit();
  EXPECT_EQ(LiveCells(), (std::set<Cell>{{1, 2}, {2, 2}, {3, 2}}));
  EXPECT_EQ(GridContents(Counts), NeighbourCountsOfCells());
  EXPECT_EQ(Counts[CellIndex(2, 1)], 3);
}

}  // namespace
}  // namespace quorvin
