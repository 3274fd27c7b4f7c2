// The new-world dialog: size, delay, style and file name of a new world, then the editor.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvin {

// Asks for the new world's settings, allocates it and opens the cell editor.
// Returns with a world allocated and WorldFileName naming a usable file.
void NewWorldDialog();

// An answer read as a number: optional leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits, and nothing after them;
// anything else gives 0. The low 16 bits of the signed 32-bit value.
std::uint16_t AnswerNumber(std::string_view answer);

}  // namespace quorvin
