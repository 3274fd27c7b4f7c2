// One line of text input on the graphics screen.
#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// Edits `text` at the current position, starting from `default_text`, until
// Enter (returns false) or Esc (returns true). The text keeps the edits either
// way; the current position ends at the right end of the text last drawn.
bool EditLine(std::string_view default_text, std::string& text);

}  // namespace quorvin
