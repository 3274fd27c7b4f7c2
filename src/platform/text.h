// Texts: the program's strings of at most 255 single-byte characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvin {

// The longest text the program keeps; longer joins are cut to this length.
inline constexpr std::size_t MaxTextLength = 255;

// The first MaxTextLength bytes of `text`.
inline std::string CutText(std::string_view text) {
  return std::string(text.substr(0, MaxTextLength));
}

// The value of `text` read as the program reads every number (world file
// headers, the new-world dialog's answers): an optional sign, then decimal
// digits or "$" and hexadecimal digits, and nothing else. A decimal value must
// lie in the signed 32-bit range; a hexadecimal one may use all 32 bits and is
// taken as a signed 32-bit pattern, which a minus sign negates. Nothing for
// any other text.
std::optional<std::int32_t> NumberValue(std::string_view text);

}  // namespace quorvin
