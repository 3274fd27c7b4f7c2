// The texts of the status line, built apart from drawing them so that the
// parts beyond the screen's right edge can be checked too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvin {

// The step delay in seconds with exactly three decimals: 1500 gives "1.500".
std::string SecondsFigure(std::uint16_t step_delay);
// The whole status line with a blank generation slot, cut to 255 characters.
std::string StatusLine(std::string_view file_name, std::uint16_t step_delay);

}  // namespace quorvin
