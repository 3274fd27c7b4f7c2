// Readers for the pattern files that Life programs share: RLE, plaintext
// (.cells), Life 1.05 and Life 1.06. The format is told from the content.
#pragma once

#include <string_view>

#include "convert/pattern.h"

namespace quorvin {

enum class PatternFormat {
  Rle,
  Plaintext,
  Life105,
  Life106,
  World,  // the program's own world file
};

// The UTF-8 byte-order mark that some editors write at the start of a text.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// `text` without a byte-order mark at its start. Every pattern reader (and
// DetectFormat) skips one; the program's world files do not: there it is part
// of the first number, which is then malformed.
std::string_view WithoutByteOrderMark(std::string_view text);

// A short name of the format for messages ("RLE", "plaintext", ...).
const char* FormatName(PatternFormat format);

// Tells the format from the first line that is not blank. Refuses other
// "#Life" versions and formats that are recognised but not read (MCell).
PatternFormat DetectFormat(std::string_view text);

// Each reader takes the whole file, a byte-order mark at its start skipped.
// Lines may end in CR, LF or CR LF and be of any length. Malformed input is
// refused with its line and column (a column counts bytes after the mark).
Pattern ReadRle(std::string_view text);
Pattern ReadPlaintext(std::string_view text);
Pattern ReadLife105(std::string_view text);
Pattern ReadLife106(std::string_view text);

// DetectFormat, then the reader of that format. A world file is refused here:
// it is read through the world store.
Pattern ReadPattern(std::string_view text);

}  // namespace quorvin
