// Writers for the pattern files that Life programs share: RLE and plaintext.
#pragma once

#include <string>

#include "convert/pattern.h"

namespace quorvin {

// The longest line the RLE writer makes.
inline constexpr std::size_t RleLineLimit = 70;

// RLE of the pattern's whole box: "#N" when it has a name, "#CXRLE Gen=" when
// its generation is not 0, the header "x = w, y = h, rule = B3/S23" with
// ":Tw,h" for a torus, then the runs (no dead run before a '$' or the '!',
// repeated '$' counted), in lines of at most RleLineLimit characters, ending
// in '!'. Lines end in LF.
std::string WriteRle(const Pattern& pattern);

// Plaintext: "!Name: " and the name (control characters as blanks), then one row per row of the
// box, every row the box's full width ('.' dead, 'O' alive), so that the box survives. Lines end in
// LF. Refuses (ConvertError) a file that would be larger than MaxInputBytes, the most the converter
// reads back.
std::string WritePlaintext(const Pattern& pattern, const std::string& name);

}  // namespace quorvin
