// A small program on the real SDL2 window for the end-to-end tests: it shows
// a test picture, then writes every key byte it reads as a decimal number on
// a line of its own, until Esc is read twice in a row (exit code 0).
// Ctrl-Break and closing the window end it with exit code 255 and "^C".
//
//   keys_probe            read with ReadKey (waits for keys)
//   keys_probe --poll     look with KeyPressed before each ReadKey
//   keys_probe --delay    first wait a minute in Delay, then read keys
//   keys_probe --hold     first wait 3 seconds in Delay, then read keys
//   keys_probe --measure  time presenting and polling, then exit
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <thread>

#include "hosts/window/window_host.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/pacing.h"
#include "platform/timing.h"

namespace quorvin {
namespace {

// Sixteen bars of 40 x 200 pixels in the palette's order, then a line of text.
void DrawTestPicture() {
  ClearViewPort();
  for (int colour = 0; colour < 16; ++colour) {
    SetFillStyle(SolidFill, colour);
    Bar(colour * 40, 0, colour * 40 + 39, 199);
  }
  SetColor(White);
  MoveTo(8, 216);
  OutText("Quorvin key probe: type keys, Esc Esc ends");
  SetColor(Yellow);
  Line(0, 239, GetMaxX(), 239);
}

void ReadKeysUntilEscEsc(bool poll_first) {
  bool scan_code_next = false;  // the byte after a 0 is a scan code, not a character
  bool escape_before = false;
  for (;;) {
    if (poll_first) {
      while (!KeyPressed()) {
      }
    }
    const std::uint8_t byte = ReadKey();
    std::printf("%u\n", static_cast<unsigned>(byte));
    std::fflush(stdout);
    const bool escape = !scan_code_next && byte == 27;
    if (escape && escape_before) return;
    escape_before = escape;
    scan_code_next = !scan_code_next && byte == 0;
  }
}

double Microseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Prints the cost of presenting a changed screen and of polling with nothing pending.
void Measure(Pacer& backend) {
  using Clock = std::chrono::steady_clock;
  constexpr int presents = 300;
  Clock::duration present_total{};
  for (int i = 0; i < presents; ++i) {
    SetFillStyle(SolidFill, i % 16);
    Bar(0, 240, 639, 479);
    const auto start = Clock::now();
    backend.Present();
    present_total += Clock::now() - start;
  }
  std::printf("present (convert + copy + show): %.1f us\n", Microseconds(present_total) / presents);

  constexpr int pumps = 2000;
  Clock::duration pump_total{};
  for (int i = 0; i < pumps; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(1100));
    const auto start = Clock::now();
    backend.Poll(true);  // more than a millisecond since the last: takes in events
    pump_total += Clock::now() - start;
  }
  std::printf("poll that takes in events, none pending: %.2f us\n",
              Microseconds(pump_total) / pumps);

  constexpr int quick = 10'000'000;
  const auto start = Clock::now();
  for (int i = 0; i < quick; ++i)
    backend.Poll(true);
  std::printf("poll within the same millisecond: %.1f ns\n",
              Microseconds(Clock::now() - start) * 1000.0 / quick);

  for (const std::uint16_t ms : {1, 5, 16}) {
    constexpr int delays = 100;
    const auto delay_start = Clock::now();
    for (int i = 0; i < delays; ++i)
      Delay(ms);
    std::printf("Delay(%u) lasts: %.1f us\n", static_cast<unsigned>(ms),
                Microseconds(Clock::now() - delay_start) / delays);
  }
}

int Run(std::string_view mode, Pacer& backend) {
  int driver = Detect;
  int graphics_mode = 0;
  InitGraph(driver, graphics_mode, ".");
  DrawTestPicture();
  if (mode == "--measure") {
    Measure(backend);
  } else {
    if (mode == "--delay") Delay(60000);
    if (mode == "--hold") Delay(3000);
    ReadKeysUntilEscEsc(mode == "--poll");
  }
  CloseGraph();
  return 0;
}

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
  using namespace quorvin;
  const std::string_view mode = argc > 1 ? argv[1] : "";
  WindowHost window;
  Pacer backend(window);
  SetBackend(&backend);
  try {
    return Run(mode, backend);
  } catch (const ProgramExit& exit) {
    CloseGraph();
    if (!exit.console_line.empty()) {
      std::FILE* stream = exit.stream == ConsoleStream::Err ? stderr : stdout;
      std::fprintf(stream, "%s\n", exit.console_line.c_str());
      std::fflush(stream);
    }
    return exit.code;
  }
}
