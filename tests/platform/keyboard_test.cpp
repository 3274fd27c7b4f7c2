// The key stream, Ctrl-Break and the scripted backend's keys and clock.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/timing.h"
#include "support/scripted_platform.h"

namespace quorvin {
namespace {

using KeyboardTest = ScriptedPlatformTest;

TEST_F(KeyboardTest, BytesComeOutInTheOrderTyped) {
  backend.Keys("ab").Extended(ScanUp).Key(13);
  std::vector<std::uint8_t> read;
  for (int i = 0; i < 5; ++i)
    read.push_back(ReadKey());
  EXPECT_EQ(read, (std::vector<std::uint8_t>{'a', 'b', 0, ScanUp, 13}));
}

TEST_F(KeyboardTest, KeyPressedSeesTheScanCodeOwedAfterAnExtendedKey) {
  backend.Extended(ScanDelete);
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), ScanDelete);
}

TEST_F(KeyboardTest, KeyPressedTakesNothing) {
  backend.Idle(2).Key('q');
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(KeyPressed());
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(KeysWaiting(), 1u);
  EXPECT_EQ(ReadKey(), 'q');
}

TEST_F(KeyboardTest, ReadKeyWaitsThroughIdleTime) {
  backend.Idle(1000).Key('z');
  EXPECT_EQ(ReadKey(), 'z');
}

// Runs `body`, which must end the program as a Ctrl-Break does.
void ExpectCtrlBreak(const std::function<void()>& body) {
  try {
    body();
    ADD_FAILURE() << "Ctrl-Break did not end the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 255);
    EXPECT_EQ(exit.console_line, "^C");
  }
  EXPECT_EQ(KeysWaiting(), 0u) << "the stream is emptied";
}

TEST_F(KeyboardTest, CtrlBreakEndsTheProgramAheadOfTheKeysWaiting) {
  PushKeyBytes({'a', '-', '+'});
  ExpectCtrlBreak([] { BreakProgram(); });
}

TEST_F(KeyboardTest, ACtrlBreakInTheScriptEndsWhereverTheProgramLooksAtInput) {
  // Keys still wait in the stream each time: the Ctrl-Break does not queue behind them.
  const std::vector<std::pair<const char*, std::function<void()>>> places = {
      {"a poll",
       [] {
         ReadKey();
         KeyPressed();
       }},
      {"a delay",
       [] {
         ReadKey();
         Delay(30000);
       }},
      {"long work",
       [] {
         ReadKey();
         ServeInput();
       }},
      {"the end of the program",
       [] {
         ReadKey();
         ActOnPendingStop();
       }},
      {"a key wait, once the keys are read",
       [] {
         for (int i = 0; i < 4; ++i)
           ReadKey();
       }},
  };
  for (const auto& [place, body] : places) {
    SCOPED_TRACE(place);
    ResetKeyboardState();
    ScriptedBackend script;
    SetBackend(&script);
    script.Keys("--+").CtrlBreak().Keys("never read");
    ExpectCtrlBreak(body);
    EXPECT_EQ(script.ElapsedMs(), 0u) << "the delay ends at once";
    SetBackend(&backend);
  }
}

TEST_F(KeyboardTest, AutoRepeatStopsAddingWhileSixteenBytesWait) {
  for (std::size_t i = 0; i < RepeatedKeyLimit; ++i) {
    ASSERT_TRUE(PushRepeatedKeyBytes(std::vector<std::uint8_t>{'+'})) << i;
  }
  EXPECT_FALSE(PushRepeatedKeyBytes(std::vector<std::uint8_t>{'+'}));
  EXPECT_EQ(KeysWaiting(), RepeatedKeyLimit);
  // Keys pressed one by one are still kept up to the whole stream.
  EXPECT_TRUE(PushKeyBytes({27}));
  EXPECT_EQ(KeysWaiting(), RepeatedKeyLimit + 1);
  // Once the program has read some, the held key adds again.
  ReadKey();
  ReadKey();
  EXPECT_TRUE(PushRepeatedKeyBytes(std::vector<std::uint8_t>{0, ScanUp}));
  EXPECT_EQ(KeysWaiting(), RepeatedKeyLimit + 1);
}

TEST_F(KeyboardTest, TheStreamKeepsAtLeast4096BytesTypedAhead) {
  for (std::size_t i = 0; i < KeyStreamCapacity; ++i) {
    ASSERT_TRUE(PushKeyBytes({static_cast<std::uint8_t>(i)})) << i;
  }
  EXPECT_FALSE(PushKeyBytes({1}));
  EXPECT_EQ(KeysWaiting(), KeyStreamCapacity);
  for (std::size_t i = 0; i < KeyStreamCapacity; ++i) {
    ASSERT_EQ(ReadKey(), static_cast<std::uint8_t>(i));
  }
}

TEST_F(KeyboardTest, AnExtendedKeyIsKeptWholeOrNotAtAll) {
  for (std::size_t i = 0; i + 1 < KeyStreamCapacity; ++i)
    PushKeyBytes({'x'});
  EXPECT_FALSE(PushKeyBytes({0, ScanLeft}));
  EXPECT_EQ(KeysWaiting(), KeyStreamCapacity - 1);
}

// A poll tells the backend whether anything was drawn since the previous
// poll: the window naps only when nothing was, so a page that just waits for
// a key rests while a loop that draws between its polls never waits.
TEST_F(KeyboardTest, APollSaysWhetherAnythingWasDrawnSinceThePreviousOne) {
  class DrawWatch final : public ScriptedBackend {
   public:
    void Poll(bool drew_since_last_poll) override {
      drew.push_back(drew_since_last_poll);
      ScriptedBackend::Poll(drew_since_last_poll);
    }
    std::vector<bool> drew;
  } watch;
  SetBackend(&watch);
  watch.Idle(4).Key('x');
  KeyPressed();  // the screen was cleared since the start
  KeyPressed();
  Bar(1, 1, 2, 2);
  KeyPressed();
  KeyPressed();
  EXPECT_EQ(watch.drew, (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(KeyPressed());
  SetBackend(&backend);
}

TEST(UpCaseTest, OnlyLowerCaseLettersChange) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    const std::uint8_t expected = byte >= 'a' && byte <= 'z' ? b - 32 : b;
    EXPECT_EQ(UpCase(b), expected) << byte;
  }
}

TEST_F(KeyboardTest, ADryScriptFailsInsteadOfHanging) {
  EXPECT_THROW(ReadKey(), ScriptExhausted);
  EXPECT_THROW(KeyPressed(), ScriptExhausted);
}

TEST_F(KeyboardTest, DelayRunsOnTheVirtualClock) {
  backend.SetStartTime({23, 59, 59, 50});
  PushKeyBytes({'k'});
  Delay(0);
  Delay(65535);
  Delay(500);
  EXPECT_EQ(backend.ElapsedMs(), 66035u);
  EXPECT_EQ(KeysWaiting(), 1u) << "keys typed meanwhile stay waiting";
  const TimeOfDay now = GetTimeOfDay();  // 23:59:59.50 + 66.035 s, past midnight
  EXPECT_EQ(now.hours, 0);
  EXPECT_EQ(now.minutes, 1);
  EXPECT_EQ(now.seconds, 5);
  EXPECT_EQ(now.hundredths, 53);
}

}  // namespace
}  // namespace quorvin
