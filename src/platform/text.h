// Texts: the program's strings of at most 255 single-byte characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvin {

// The longest text the program keeps; longer joins are cut to this length.
inline constexpr std::size_t MaxTextLength = 255;

// The first MaxTextLength bytes of `text`.
inline std::string CutText(std::string_view text) {
  return std::string(text.substr(0, MaxTextLength));
}

}  // namespace quorvin
