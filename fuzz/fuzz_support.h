// What the fuzz targets share: a failed check, and the input read as a world file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "files/byte_stream.h"
#include "files/world_format.h"

namespace quorvin {

// Stops the run with `what` when `condition` does not hold, so that libFuzzer
// keeps the input.
inline void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// The fuzzer's bytes read as a world file.
inline WorldRead ReadWorldOf(const std::uint8_t* data, std::size_t size) {
  MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  return ReadWorld(source);
}

}  // namespace quorvin
