// The key stream, Ctrl-Break and the scripted backend's keys and clock.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/exit.h"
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

TEST_F(KeyboardTest, CtrlBreakEmptiesTheStreamAndEndsWith255) {
  PushKeyBytes({'a'});
  PushCtrlBreak();
  PushKeyBytes({'b'});
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  try {
    ReadKey();
    FAIL() << "Ctrl-Break did not end the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 255);
    EXPECT_EQ(exit.console_line, "^C");
  }
  EXPECT_EQ(KeysWaiting(), 0u);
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
