// The pacing policy every real host runs under, on the scripted host's
// virtual clock: when events are taken in and frames shown, how long a
// program that only waits rests, where a Ctrl-Break is looked for, and what
// key events put into the key stream.
#include "platform/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/script/scripted_host.h"
#include "platform/backend.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/program_state.h"
#include "platform/timing.h"

namespace quorvin {
namespace {

constexpr std::uint64_t Ms = 1000;  // microseconds
constexpr std::uint64_t Refresh = 16'667;

KeyEvent Down(Key key, KeyModifiers modifiers = {}) {
  return {KeyEventKind::KeyDown, key, modifiers, {}};
}

KeyEvent Typed(std::string_view text) {
  return {KeyEventKind::TextInput, Key::Other, {}, text};
}

const KeyEvent CtrlC = Down(Key::C, {.ctrl = true});

// One pixel drawn at (x, y).
void Dot(int x, int y, int colour) {
  SetFillStyle(SolidFill, colour);
  Bar(x, y, x, y);
}

// The program on a pacer over a scripted host, graphics started: the page's
// kind of host (woken by its events) unless a test sets it otherwise.
class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    host.SetRefreshUs(Refresh);
    SetBackend(&pacer);
    int driver = Detect;
    int mode = 0;
    InitGraph(driver, mode, ".");
    ASSERT_TRUE(host.IsOpen());
  }
  void TearDown() override {
    CloseGraph();
    SetBackend(nullptr);
    ResetProgramState();
  }

  // Lets a delay show everything drawn so far, so that no frame is owed, and
  // a poll see it drawn: the next poll with nothing drawn rests.
  void Settle() {
    Delay(100);
    KeyPressed();
  }
  // The run loop's shape: `cycles` times, draw, work `cycle_us`, then poll.
  void Compute(int cycles, std::uint64_t cycle_us) {
    for (int i = 0; i < cycles; ++i) {
      Dot(i % ScreenWidth, 100, i % 15 + 1);
      host.Clock().Advance(cycle_us);
      if (KeyPressed()) return;
    }
  }

  ScriptedHost host;
  Pacer pacer{host};
};

// Whether `body` ends the program as a Ctrl-Break does.
bool EndsAsCtrlBreak(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& exit) {
    return exit.code == 255 && exit.console_line == "^C";
  }
  return false;
}

TEST_F(PacingTest, WhileTheProgramDrawsEventsAreTakenInEveryFourMilliseconds) {
  // However long a cycle, the events are looked at once 4 ms have gone by
  // since the last look, within the 16 cycles between looks at the clock;
  // cycles longer than 4 ms look at them every cycle.
  for (const std::uint64_t cycle_us : {1, 7, 60, 150, 900, 6000}) {
    SCOPED_TRACE(std::to_string(cycle_us) + " us a cycle");
    ScriptedHost fresh;
    fresh.SetRefreshUs(Refresh);
    Pacer paced(fresh);
    SetBackend(&paced);
    ASSERT_TRUE(paced.Open());
    const int cycles = static_cast<int>(2'000'000 / cycle_us);
    for (int i = 0; i < cycles; ++i) {
      Dot(i % ScreenWidth, 100, i % 15 + 1);
      fresh.Clock().Advance(cycle_us);
      KeyPressed();
    }
    const std::vector<std::uint64_t>& takes = fresh.Takes();
    ASSERT_GT(takes.size(), 2u);
    const std::uint64_t soonest = std::max(TakeEventsIntervalUs, cycle_us);
    const std::uint64_t latest = soonest + MaxPollsPerClockLook * cycle_us;
    for (std::size_t i = 1; i < takes.size(); ++i) {
      const std::uint64_t gap = takes[i] - takes[i - 1];
      EXPECT_GE(gap, soonest) << "look " << i;
      EXPECT_LE(gap, latest) << "look " << i;
    }
    SetBackend(&pacer);
  }
}

TEST_F(PacingTest, FastPollsLookAtTheClockAboutEveryTenthOfAMillisecond) {
  struct Case {
    std::uint64_t cycle_us;
    int most_reads_per_1000;  // of the polls
  };
  // Polls faster than 100 us look at the clock once in 100-200 us of them,
  // but at least every MaxPollsPerClockLook-th; slower ones every time
  // (besides the looks after taking in the events and showing frames).
  const Case cases[] = {{0, 1000 / MaxPollsPerClockLook + 2},
                        {1, 1000 / ClockLookIntervalUs + 2},
                        {50, 1000 / 2 + 20},
                        {250, 1000 + 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cycle_us) + " us a cycle");
    const int reads_before = host.ClockReads();
    Compute(100'000, c.cycle_us);
    const int reads = host.ClockReads() - reads_before;
    EXPECT_LE(reads, c.most_reads_per_1000 * 100);
    if (c.cycle_us > 2 * ClockLookIntervalUs) {
      EXPECT_GE(reads, 100'000);
    }
  }
}

TEST_F(PacingTest, AKeyReachesAComputingProgramAtTheNextLookAndTheClockIsLookedAtAgain) {
  Compute(1000, 1);
  const std::uint64_t pressed = host.Clock().NowUs() + 10 * Ms;
  host.KeyAt(pressed, Typed("+"));
  Compute(1'000'000, 1);
  ASSERT_EQ(KeysWaiting(), 1u);
  const std::uint64_t seen = host.Takes().back();
  EXPECT_GE(seen, pressed);
  EXPECT_LE(seen, pressed + TakeEventsIntervalUs + MaxPollsPerClockLook);
  // Right after a key the next poll looks at the clock: a cycle may cost
  // another time now.
  EXPECT_EQ(ReadKey(), '+');
  const int reads = host.ClockReads();
  Dot(1, 1, White);
  KeyPressed();
  EXPECT_EQ(host.ClockReads(), reads + 1);
}

TEST_F(PacingTest, FramesComeAtMostOncePerRefreshWithTheChangesGathered) {
  const std::size_t before = host.Frames().size();
  // Ten seconds of cycles of 30 us, each drawing one pixel further right.
  Compute(10'000'000 / 30, 30);
  const std::vector<ScriptedHost::Frame>& frames = host.Frames();
  ASSERT_GT(frames.size(), before + 500);
  int frames_shown = 0;
  for (std::size_t i = before + 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].at_us - frames[i - 1].at_us, Refresh) << "frame " << i;
    // A frame a little later than the refresh: at the next look at the clock.
    EXPECT_LE(frames[i].at_us - frames[i - 1].at_us, Refresh + MaxPollsPerClockLook * 30)
        << "frame " << i;
    EXPECT_FALSE(frames[i].whole);
    // The cycles since the last frame drew about 550 pixels in a row.
    EXPECT_GE(frames[i].area.x2 - frames[i].area.x1 + 1, 500) << "frame " << i;
    EXPECT_EQ(frames[i].area.y1, 100);
    EXPECT_EQ(frames[i].area.y2, 100);
    ++frames_shown;
  }
  EXPECT_NEAR(frames_shown, 10'000'000 / Refresh, 20);
}

TEST_F(PacingTest, ALostPictureIsShownWholeAtTheNextLookWithoutWaitingForARefresh) {
  Compute(1000, 10);
  const std::uint64_t lost = host.Clock().NowUs() + 5 * Ms;
  host.PictureLostAt(lost);
  Compute(1000, 10);
  const ScriptedHost::Frame& last = host.Frames().back();
  EXPECT_TRUE(last.whole);
  EXPECT_LE(last.at_us, lost + TakeEventsIntervalUs + MaxPollsPerClockLook * 10);
}

TEST_F(PacingTest, AWaitingProgramRestsLongerEachTimeUpToASecond) {
  // Polls with nothing drawn: rests of 4, 8, 16 ms ... up to 1 s.
  Settle();
  host.KeyAt(host.Clock().NowUs() + 5'000 * Ms, Typed("x"));
  const std::size_t first = host.Rests().size();
  for (int polls = 0; polls < 100 && !KeyPressed(); ++polls) {
  }
  ASSERT_EQ(KeysWaiting(), 1u);
  std::vector<std::uint64_t> asked;
  for (std::size_t i = first; i < host.Rests().size(); ++i) {
    const ScriptedHost::Rest& rest = host.Rests()[i];
    if (rest.until_us > rest.from_us) asked.push_back(rest.until_us - rest.from_us);
  }
  // The last rest, the fourth of a second, is woken by the key.
  const std::vector<std::uint64_t> expected = {4 * Ms,    8 * Ms,    16 * Ms,   32 * Ms,
                                               64 * Ms,   128 * Ms,  256 * Ms,  512 * Ms,
                                               1000 * Ms, 1000 * Ms, 1000 * Ms, 1000 * Ms};
  EXPECT_EQ(host.Rests().back().ended_us, host.Takes().back());
  EXPECT_EQ(asked, expected);
}

TEST_F(PacingTest, AKeyOrADrawingStartsTheRestsAgainFromTheFirst) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a key read", [this] {
         host.KeyAt(host.Clock().NowUs(), Typed("k"));
         ASSERT_TRUE(KeyPressed());
         ReadKey();
       }},
      {"a dot drawn between polls", [] {
         Dot(3, 3, LightRed);
         KeyPressed();
       }},
  };
  for (const auto& [what, body] : cases) {
    SCOPED_TRACE(what);
    Settle();
    // Rests grown to the longest.
    for (int i = 0; i < 12; ++i)
      KeyPressed();
    ASSERT_EQ(host.Rests().back().until_us - host.Rests().back().from_us, LongestRestUs);
    body();
    KeyPressed();
    const ScriptedHost::Rest& after = host.Rests().back();
    EXPECT_EQ(after.until_us - after.from_us, FirstPollRestUs);
  }
}

TEST_F(PacingTest, AWaitingProgramThatReadsTheClockRestsAtMost32Ms) {
  Settle();
  for (int i = 0; i < 12; ++i) {
    ElapsedMilliseconds();
    KeyPressed();
    const ScriptedHost::Rest& rest = host.Rests().back();
    EXPECT_LE(rest.until_us - rest.from_us, LongestClockWatchRestUs) << "rest " << i;
  }
  EXPECT_EQ(host.Rests().back().until_us - host.Rests().back().from_us, LongestClockWatchRestUs);
}

TEST_F(PacingTest, AWaitingProgramRestsUntilItsNextChangeIsDue) {
  // As the cell editor does for its cursor's next blink.
  Settle();
  const std::uint64_t due_ms = ElapsedMilliseconds() + 300;
  NothingDueBefore(due_ms);
  KeyPressed();
  EXPECT_EQ(host.Rests().back().ended_us, due_ms * 1000 + 1 * Ms) << "just after it";
  // A key comes first: the rest ends with it.
  NothingDueBefore(ElapsedMilliseconds() + 300);
  host.KeyAt(host.Clock().NowUs() + 100 * Ms, Typed("k"));
  const std::uint64_t rest_start = host.Clock().NowUs();
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(host.Clock().NowUs(), rest_start + 100 * Ms);
}

TEST_F(PacingTest, AHostThatCannotBeWokenRestsInItsOwnShortNaps) {
  // The window: its rests end after 4 ms whatever is asked, and a key waits
  // for the next one.
  host.SetWokenByEvents(false);
  host.SetLongestRestUs(UnwokenRestUs);
  host.KeyAt(host.Clock().NowUs() + 2'002 * Ms, Typed("w"));
  const std::uint64_t start = host.Clock().NowUs();
  EXPECT_EQ(ReadKey(), 'w');
  EXPECT_GE(host.Clock().NowUs(), start + 2'002 * Ms);
  EXPECT_LE(host.Clock().NowUs(), start + 2'006 * Ms);
  for (const ScriptedHost::Rest& rest : host.Rests())
    EXPECT_LE(rest.ended_us - rest.from_us, 4 * Ms);
}

TEST_F(PacingTest, ReadKeyRestsASecondAtATimeUntilAKeyWakesIt) {
  host.KeyAt(2'500 * Ms, Typed("q"));
  EXPECT_EQ(ReadKey(), 'q');
  EXPECT_EQ(host.Clock().NowUs(), 2'500 * Ms);
  for (const ScriptedHost::Rest& rest : host.Rests())
    EXPECT_LE(rest.until_us - rest.from_us, LongestRestUs);
}

TEST_F(PacingTest, ADelayRestsToItsEndAndShowsWhatWasDrawnAtTheNextRefresh) {
  Compute(1, 1);
  Delay(200);  // the screen settles
  const std::size_t before = host.Frames().size();
  const std::uint64_t drawn = host.Clock().NowUs();
  Bar(10, 10, 20, 20);
  const std::uint64_t start = host.Clock().NowUs();
  Delay(100);
  EXPECT_GE(host.Clock().NowUs(), start + 100 * Ms);
  EXPECT_LE(host.Clock().NowUs(), start + 101 * Ms);
  ASSERT_EQ(host.Frames().size(), before + 1) << "the bar, once";
  EXPECT_LE(host.Frames().back().at_us, drawn + Refresh);
  EXPECT_EQ(host.Frames().back().area.x1, 10);
  EXPECT_EQ(host.Frames().back().area.y2, 20);
}

TEST_F(PacingTest, ACtrlBreakEndsTheProgramWhereverTheEventsAreLookedAt) {
  const std::vector<std::pair<const char*, std::function<void()>>> places = {
      {"a poll, keys waiting", [] { KeyPressed(); }},
      {"a key wait, once the keys are read",
       [] {
         ReadKey();
         ReadKey();
       }},
      {"a delay", [] { Delay(30000); }},
      {"long work, 4 ms after the last look", [] { ServeInput(); }},
      {"the end of the program", [] { ActOnPendingStop(); }},
  };
  for (const auto& [place, body] : places) {
    SCOPED_TRACE(place);
    ResetKeyboardState();
    ScriptedHost fresh;
    Pacer paced(fresh);
    SetBackend(&paced);
    ASSERT_TRUE(paced.Open());
    PushKeyBytes({'a'});  // keys typed before it do not hold it back
    fresh.KeyAt(fresh.Clock().NowUs() + 1, CtrlC);
    fresh.Clock().Advance(TakeEventsIntervalUs);
    EXPECT_TRUE(EndsAsCtrlBreak(body));
    EXPECT_LT(fresh.Clock().NowUs(), 5 * Ms) << "at once";
    SetBackend(&pacer);
  }
}

TEST_F(PacingTest, LongWorkLooksAtTheEventsOnlyEveryFourMilliseconds) {
  const std::size_t looks = host.Takes().size();
  host.KeyAt(host.Clock().NowUs(), CtrlC);
  host.Clock().Advance(TakeEventsIntervalUs - 1);
  ServeInput();
  EXPECT_EQ(host.Takes().size(), looks) << "too soon";
  host.Clock().Advance(1);
  EXPECT_TRUE(EndsAsCtrlBreak([] { ServeInput(); }));
}

TEST_F(PacingTest, AHeldKeyAddsItsBytesOnlyWhileFewerThanSixteenWait) {
  for (int i = 0; i < 40; ++i)
    host.KeyAt(0, Typed("+"), i > 0);
  host.KeyAt(0, Down(Key::Up), true);
  host.KeyAt(0, Typed("q"));  // pressed, not held: kept
  ActOnPendingStop();
  EXPECT_EQ(KeysWaiting(), RepeatedKeyLimit + 1);
  // The host hears of exactly the bytes that went in.
  std::size_t told = 0;
  for (const std::vector<std::uint8_t>& bytes : host.QueuedBytes())
    told += bytes.size();
  EXPECT_EQ(told, KeysWaiting());
  EXPECT_EQ(host.QueuedBytes().back(), std::vector<std::uint8_t>{'q'});
}

TEST_F(PacingTest, FullScreenAndScreenshotsOnAPressNotOnItsRepeats) {
  host.KeyAt(0, Down(Key::F11));
  host.KeyAt(0, Down(Key::F11), true);
  host.KeyAt(0, Down(Key::Enter, {.alt = true}), true);
  ActOnPendingStop();
  EXPECT_EQ(host.FullScreenToggles(), 1);
  EXPECT_EQ(KeysWaiting(), 0u) << "consumed, never key bytes";
  Delay(1);
  EXPECT_TRUE(host.Frames().back().whole) << "the window changed its size";

  Bar(0, 0, 5, 5);
  const std::uint64_t now = host.Clock().NowUs();
  host.KeyAt(now, Down(Key::PrintScreen));
  host.KeyAt(now, Down(Key::PrintScreen), true);
  ActOnPendingStop();
  EXPECT_EQ(host.Screenshots(), std::vector<std::uint64_t>{now});
  EXPECT_EQ(host.Frames().back().at_us, now) << "what it keeps is shown first";
  EXPECT_EQ(host.Frames().back().area.x2, 5);
  EXPECT_EQ(KeysWaiting(), 0u);
}

TEST_F(PacingTest, ClosingShowsTheLastPicture) {
  Compute(1, 1);
  Delay(100);
  Bar(30, 40, 50, 60);
  CloseGraph();
  EXPECT_FALSE(host.IsOpen());
  EXPECT_EQ(host.Frames().back().area.x1, 30);
  EXPECT_EQ(host.Frames().back().area.y2, 60);
}

TEST_F(PacingTest, WithoutADisplayDelaysStillWaitAndKeyWaitsEndTheProgram) {
  CloseGraph();
  ScriptedHost none;
  none.SetOpenFails(true);
  Pacer paced(none);
  SetBackend(&paced);
  int driver = Detect;
  int mode = 0;
  InitGraph(driver, mode, ".");
  EXPECT_EQ(driver, GraphicsNotDetected);
  Delay(250);
  EXPECT_EQ(none.Clock().NowUs(), 250 * Ms);
  EXPECT_TRUE(EndsAsCtrlBreak([] { ReadKey(); }));
  SetBackend(&pacer);
}

}  // namespace
}  // namespace quorvin
