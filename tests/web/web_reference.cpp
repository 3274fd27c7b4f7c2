// The native program's side of the browser tests: runs the program on the
// scripted backend in the current directory and writes the screen it left,
// so that the page's pixels and files can be compared with the native ones.
//   web_reference SCREEN_FILE [--library] [--world NAME] [STEP...]
// --library keeps worlds to the current directory, as the page keeps them to
// its library.
// Steps, in order: key=HH (one key byte, hex), extended=HH (0 and a scan
// code), text=CHARS (one key step per character), idle=N (N polls find no
// key). When the script runs dry the program is stopped where it waits.
// Prints "exit CODE" (or "waiting") and what the program wrote.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program.h"
#include "files/file_names.h"
#include "hosts/script/scripted_backend.h"
#include "platform/backend.h"
#include "platform/graphics.h"

namespace {

bool AddStep(quorvin::ScriptedBackend& backend, std::string_view step) {
  const std::size_t equals = step.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view kind = step.substr(0, equals);
  const std::string value(step.substr(equals + 1));
  if (kind == "text") {
    for (const char ch : value)
      backend.Key(static_cast<std::uint8_t>(ch));
    return true;
  }
  char* end = nullptr;
  const long number = std::strtol(value.c_str(), &end, kind == "idle" ? 10 : 16);
  if (value.empty() || *end != '\0' || number < 0) return false;
  if (kind == "idle") {
    backend.Idle(static_cast<int>(number));
  } else if (kind == "key" && number <= 255) {
    backend.Key(static_cast<std::uint8_t>(number));
  } else if (kind == "extended" && number <= 255) {
    backend.Extended(static_cast<std::uint8_t>(number));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: web_reference SCREEN_FILE [--library] [--world NAME] [STEP...]\n";
    return 2;
  }
  quorvin::ScriptedBackend backend;
  std::vector<std::string> arguments;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--world" && i + 1 < argc) {
      arguments.emplace_back(argv[++i]);
    } else if (argument == "--library") {
      quorvin::SetWorldFolder(".");
    } else if (!AddStep(backend, argument)) {
      std::cerr << "web_reference: not a step: " << argument << '\n';
      return 2;
    }
  }
  quorvin::SetBackend(&backend);
  std::ostringstream out;
  std::ostringstream err;
  std::string outcome;
  try {
    outcome = "exit " + std::to_string(quorvin::RunProgram(arguments, out, err));
  } catch (const quorvin::ScriptExhausted&) {
    outcome = "waiting";
  }
  quorvin::SetBackend(nullptr);
  const quorvin::ScreenBuffer& screen = quorvin::ScreenPixels();
  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(screen.data()),
             static_cast<std::streamsize>(screen.size()));
  if (!file.flush()) {
    std::cerr << "web_reference: cannot write " << argv[1] << '\n';
    return 1;
  }
  std::cout << outcome << '\n' << out.str() << err.str();
  return 0;
}
