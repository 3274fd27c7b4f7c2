// The pattern readers.
#include "convert/pattern_read.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "world/world.h"

namespace quorvin {

namespace {

// More live cells than any world can hold.
constexpr std::size_t MaxLiveCells = GridCellLimit - 1;

// The view excludes the line end and points into the text given to Lines, so it is valid only as
// long as that text is.
struct TextLine {
  std::string_view text;
  int number;  // 1-based
};

// The lines of a text one at a time, split at CR LF, CR and LF; a last line
// without a line end counts too. A byte-order mark at the start is no part of
// the first line. Lines are views into the text, so a file of many short
// lines needs no memory of its own.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(WithoutByteOrderMark(text)) {}

  // The next line into `line`; false after the last.
  bool Next(TextLine& line) {
    // A line end at the very end starts no further line: "a\n" gives one line, "a\n\n" gives two.
    // Empty lines in between are returned, and the readers that count rows depend on that.
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find_first_of("\r\n");
    line = {rest_.substr(0, end), number_++};
    if (end == std::string_view::npos) {
      rest_ = {};
    } else {
      // CR LF is one line end. In "ab\r\ncd" `end` is 2 and four bytes go; dropping the CR alone
      // would leave the LF to be read as an empty line, which would shift the line numbers and add
      // a dead row in plaintext and Life 1.05.
      const bool cr_lf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
      rest_.remove_prefix(end + (cr_lf ? 2 : 1));
    }
    return true;
  }

 private:
  std::string_view rest_;
  int number_ = 1;
};

// Only space and tab: Lines has already taken off CR and LF, and other control characters must
// reach the readers so that they are refused there.
bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

// An empty line is blank too, so a caller that has ruled out blank lines may look at line[0].
bool IsBlankLine(std::string_view line) {
  for (char ch : line) {
    if (!IsBlank(ch)) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr cuts the length to what is there, so a text shorter than the prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// A character as a message shows it: 'h', or byte 0x01.
std::string Describe(char ch) {
  // Unsigned, so that a byte from 0x80 up keeps its value: 0xE9 is shown as "byte 0xE9". Where
  // char is signed it would be negative and print with its sign extended.
  const auto byte = static_cast<unsigned char>(ch);
  if (byte > 0x20 && byte < 0x7F) return std::string("'") + ch + "'";
  if (byte == ' ') return "a blank";
  char text[16];
  std::snprintf(text, sizeof text, "byte 0x%02X", byte);
  return text;
}

// Callers rely on this never returning: ReadCxrle and ReadLife106 dereference their optional right
// after the check that calls it, and the last case in ReadRle has no break. Columns are 1-based,
// so an index is passed as index + 1.
[[noreturn]] void Malformed(int line, std::size_t column, const std::string& what) {
  throw ConvertError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                     what);
}

// Rule and grid refusals, said with the line where the rule was found.
std::optional<TorusSize> RuleOnLine(std::string_view rule, int line) {
  try {
    return ParseRule(rule);
  } catch (const ConvertError& error) {
    // ParseRule is given the rule text alone and cannot say where it stood, so the line is put in
    // front here. The type stays ConvertError.
    throw ConvertError("line " + std::to_string(line) + ": " + error.what());
  }
}

// Collects a pattern's live cells, each once: Life 1.05 blocks may overlap and
// a Life 1.06 list may name a cell again, and a cell named twice is still one
// cell of the world. Refuses more distinct cells than a world can hold.
class LiveCells {
 public:
  // Cells go straight into pattern.cells in the order the file names them, so each reader must
  // call NormalizePattern before it returns.
  explicit LiveCells(Pattern& pattern) : pattern_(pattern) {}

  void Add(std::int64_t x, std::int64_t y, int line, std::size_t column) {
    const CellPos cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    // Both halves pass through 32-bit unsigned, or the sign bits of a negative y would spill into
    // x's half. Cell (-1, 2) gets the key 0xFFFFFFFF00000002, and different cells get different
    // keys.
    const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(cell.x)} << 32 |
                              static_cast<std::uint32_t>(cell.y);
    // Repeats leave before the limit is tested, so a file that names a cell again when the list is
    // full is still accepted.
    if (!seen_.insert(key).second) return;
    if (pattern_.cells.size() >= MaxLiveCells) {
      Malformed(
          line, column,
          "more than " + std::to_string(MaxLiveCells) + " live cells; no world can hold that many");
    }
    pattern_.cells.push_back(cell);
  }

 private:
  Pattern& pattern_;
  std::unordered_set<std::uint64_t> seen_;
};

// A signed decimal number at text[pos...]; advances pos. nullopt when there
// are no digits or the value is outside the 32-bit signed range.
std::optional<std::int32_t> ReadSigned(std::string_view text, std::size_t& pos) {
  // Works on a copy, so that pos moves only on success and a failed read leaves it where the
  // number should have started.
  std::size_t i = pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const std::size_t digits_start = i;
  std::int64_t value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + (text[i] - '0');
    // Tested after each digit: value is at most 2^32 before the next multiplication, so the 64-bit
    // sum cannot overflow however long the number is. The exact range has to wait for the sign,
    // since -2147483648 is valid and 2147483648 is not.
    if (value > std::int64_t{1} << 32) return std::nullopt;
    ++i;
  }
  if (i == digits_start) return std::nullopt;
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  pos = i;
  return static_cast<std::int32_t>(value);
}

// ---- RLE ----

// "#CXRLE Pos=x,y Gen=n": the generation is the part we keep.
void ReadCxrle(std::string_view line, int number, Pattern& pattern) {
  std::size_t pos = 6;
  while (pos < line.size()) {
    while (pos < line.size() && IsBlank(line[pos]))
      ++pos;
    if (pos >= line.size()) break;
    if (StartsWith(line.substr(pos), "Gen=")) {
      pos += 4;
      const std::size_t value_column = pos + 1;
      std::optional<std::int32_t> gen = ReadSigned(line, pos);
      // The number must end at a blank or at the line end, so "Gen=12x" is refused and not read as
      // 12. If "Gen=" comes twice, the later one counts.
      if (!gen || (pos < line.size() && !IsBlank(line[pos]))) {
        Malformed(number, value_column,
                  "\"Gen=\" must be followed by a whole number from -2147483648 to 2147483647");
      }
      pattern.generation = *gen;
    } else {
      while (pos < line.size() && !IsBlank(line[pos]))
        ++pos;  // Pos= and anything else
    }
  }
}

// x and y stay 0 when the header does not give them. rule is unset when absent, which lets an
// earlier "#r" stand; "rule =" with nothing after it is set to an empty text and does replace it.
struct RleHeader {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::optional<std::string> rule;
};

// The x must come first and be followed by '='. A line that fails this test is taken by ReadRle as
// the first line of data, so a file without a header can be read.
bool LooksLikeRleHeader(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && IsBlank(line[pos]))
    ++pos;
  if (pos >= line.size() || (line[pos] != 'x' && line[pos] != 'X')) return false;
  ++pos;
  while (pos < line.size() && IsBlank(line[pos]))
    ++pos;
  return pos < line.size() && line[pos] == '=';
}

// "x = m, y = n, rule = R", blanks optional; the rule runs to the end of the
// line (a torus suffix holds a comma).
RleHeader ReadRleHeader(std::string_view line, int number) {
  RleHeader header;
  std::size_t pos = 0;
  auto skip_blanks = [&] {
    while (pos < line.size() && IsBlank(line[pos]))
      ++pos;
  };
  // Each turn reads one "key = value" and the comma after it. A comma with nothing behind it leads
  // to an empty key, which is refused.
  while (true) {
    skip_blanks();
    const std::size_t key_start = pos;
    while (pos < line.size() && std::isalpha(static_cast<unsigned char>(line[pos])))
      ++pos;
    const std::string key = Lowered(line.substr(key_start, pos - key_start));
    if (key.empty())
      Malformed(number, pos + 1, "expected a name such as x, y or rule in the header");
    skip_blanks();
    if (pos >= line.size() || line[pos] != '=') {
      Malformed(number, pos + 1, "expected '=' after \"" + key + "\" in the header");
    }
    ++pos;
    skip_blanks();
    if (key == "rule") {
      // Returns without looking for a comma: splitting "B3/S23:T100,50" there would lose the torus
      // height. So rule has to be the last key, and whatever follows it counts as part of the
      // rule.
      header.rule = std::string(TrimBlanks(line.substr(pos)));
      return header;
    }
    const std::size_t value_start = pos;
    if (key == "x" || key == "y") {
      std::uint64_t value = 0;
      while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
        value = value * 10 + static_cast<std::uint64_t>(line[pos] - '0');
        // Tested per digit, so value never gets past 655359 and cannot overflow. The column
        // reported is that of the first digit.
        if (value > MaxPatternSide) {
          Malformed(number, value_start + 1,
                    "\"" + key + "\" is larger than " + std::to_string(MaxPatternSide) +
                        "; no world is that large");
        }
        ++pos;
      }
      if (pos == value_start) {
        Malformed(number, pos + 1, "expected a number after \"" + key + " =\"");
      }
      (key == "x" ? header.x : header.y) = static_cast<std::uint32_t>(value);
    } else {
      while (pos < line.size() && line[pos] != ',')
        ++pos;  // a key we do not use
    }
    skip_blanks();
    if (pos >= line.size()) return header;
    if (line[pos] != ',') {
      Malformed(number, pos + 1, "unexpected " + Describe(line[pos]) + " in the header");
    }
    ++pos;
  }
}

}  // namespace

Pattern ReadRle(std::string_view text) {
  Lines lines(text);
  TextLine line_at;
  Pattern pattern;
  LiveCells live(pattern);
  std::optional<std::string> rule;
  int rule_line = 0;
  bool have_header = false;
  RleHeader header;

  // `more` says whether line_at holds a line still to be used. It outlives this loop, and the data
  // loop goes on from the same line_at; that way a first data line met without a header is not
  // lost.
  bool more = lines.Next(line_at);
  for (; more; more = lines.Next(line_at)) {
    const std::string_view line = line_at.text;
    if (IsBlankLine(line)) continue;
    if (line[0] == '#') {
      if (StartsWith(line, "#CXRLE")) {
        ReadCxrle(line, line_at.number, pattern);
      } else if (StartsWith(line, "#N")) {
        pattern.name = std::string(TrimBlanks(line.substr(2)));
      } else if (StartsWith(line, "#r")) {
        rule = std::string(TrimBlanks(line.substr(2)));
        rule_line = line_at.number;
      }
      continue;  // #C, #c, #O and the others are comments
    }
    if (LooksLikeRleHeader(line)) {
      header = ReadRleHeader(line, line_at.number);
      have_header = true;
      if (header.rule) {
        // The header comes after the "#r" lines read here, so its rule wins. A "#r" further down,
        // among the data, is skipped like a comment.
        rule = header.rule;
        rule_line = line_at.number;
      }
      // The header is used up, so step past it; the data loop would otherwise take its 'x' for a
      // cell state and refuse the file.
      more = lines.Next(line_at);
    }
    break;
  }
  // Parsed only once the final rule is known, so an unreadable "#r" that the header overrides does
  // not get the file refused. Without any rule the torus stays unset.
  if (rule) pattern.torus = RuleOnLine(*rule, rule_line);

  std::int64_t x = 0;
  std::int64_t y = 0;
  // count and have_count are kept across line ends, so "12" at the end of one line and "o" at the
  // start of the next make a run of 12. have_count tells a missing count, which means 1, from a
  // written 0, which is refused.
  std::int64_t count = 0;
  bool have_count = false;
  bool done = false;
  int last_line = 1;
  std::size_t last_end_column = 1;
  for (; more && !done; more = lines.Next(line_at)) {
    const std::string_view line = line_at.text;
    const int number = line_at.number;
    // A comment may stand between data lines but not inside an item: after a pending count the '#'
    // goes on to the switch and is refused.
    if (!line.empty() && line[0] == '#' && !have_count) continue;
    for (std::size_t col = 0; col < line.size() && !done; ++col) {
      const char ch = line[col];
      if (IsBlank(ch)) continue;
      if (std::isdigit(static_cast<unsigned char>(ch))) {
        count = count * 10 + (ch - '0');
        // Checked per digit, which keeps count small enough never to overflow. Leading zeros are
        // harmless: "03o" is a run of 3.
        if (count > MaxPatternSide) {
          Malformed(number, col + 1,
                    "a run count larger than " + std::to_string(MaxPatternSide) +
                        "; no world is that large");
        }
        have_count = true;
        continue;
      }
      if (have_count && count == 0) Malformed(number, col + 1, "a run count of 0");
      const std::int64_t run = have_count ? count : 1;
      switch (ch) {
        // '.' and 'A' are the dead state and state 1 of multi-state RLE, so a file in that
        // notation is read as long as it uses no other state.
        case 'b':
        case '.':
          x += run;
          break;
        case 'o':
        case 'A':
          for (std::int64_t k = 0; k < run; ++k)
            live.Add(x + k, y, number, col + 1);
          x += run;
          break;
        case '$':
          // A count on '$' skips rows: "3$" in row 0 moves to row 3 and leaves rows 1 and 2 dead.
          y += run;
          x = 0;
          break;
        case '!':
          if (have_count) Malformed(number, col + 1, "a run count with no cell state before '!'");
          // Ends both loops, so whatever follows the '!' is ignored. Data that simply runs out
          // without a '!' is accepted too.
          done = true;
          break;
        default:
          // 'A' was handled above, so these letters are states 2 to 24: 'C' gives 'C' - 'A' + 1 =
          // 3.
          if (ch >= 'B' && ch <= 'X') {
            Malformed(number, col + 1,
                      "a multi-state cell '" + std::string(1, ch) + "' (state " +
                          std::to_string(ch - 'A' + 1) +
                          "); only two-state Life patterns can be converted");
          }
          if (ch >= 'p' && ch <= 'y') {
            Malformed(number, col + 1,
                      "a multi-state cell '" + std::string(1, ch) +
                          "...' (state 25 or higher); only two-state Life patterns can be "
                          "converted");
          }
          Malformed(number, col + 1, "unexpected " + Describe(ch) + " in the RLE data");
      }
      have_count = false;
      count = 0;
      // x is the number of columns used and may reach 65535, while y is the index of the current
      // row and must stay below that. Since this runs after each item, x is at most 131070 even
      // after the longest run, which fits a CellPos easily.
      if (x > MaxPatternSide || y >= MaxPatternSide) {
        Malformed(number, col + 1,
                  "the pattern grows beyond " + std::to_string(MaxPatternSide) +
                      " cells; no world is that large");
      }
    }
    last_line = number;
    last_end_column = line.size() + 1;
  }
  // A pending count can only be judged once the text has run out, so the position reported is just
  // behind the last line read.
  if (have_count) {
    Malformed(last_line, last_end_column, "the data ends after a run count with no cell state");
  }

  // The header's size is where the box starts and no limit on the data: with "x = 3" a row of five
  // cells is still read, and NormalizePattern widens the box.
  if (have_header) {
    pattern.width = header.x;
    pattern.height = header.y;
  }
  NormalizePattern(pattern);
  return pattern;
}

// ---- plaintext ----

Pattern ReadPlaintext(std::string_view text) {
  Pattern pattern;
  LiveCells live(pattern);
  std::uint32_t row = 0;
  // The rows up to the last one that is not blank, while `row` counts every row line. For the
  // lines "O", "", "O", "" row ends at 4 and rows at 3, so the blank line in the middle is a dead
  // row and the last one is dropped.
  std::uint32_t rows = 0;
  std::uint32_t width = 0;
  Lines lines(text);
  for (TextLine line; lines.Next(line);) {
    if (!line.text.empty() && line.text[0] == '!') {
      if (StartsWith(line.text, "!Name:"))
        pattern.name = std::string(TrimBlanks(line.text.substr(6)));
      continue;
    }
    std::string_view cells = line.text;
    // Only the end is trimmed. A character's index is its column, so dropping a leading blank
    // would move the cells; it is refused below instead.
    while (!cells.empty() && IsBlank(cells.back()))
      cells.remove_suffix(1);
    for (std::size_t col = 0; col < cells.size(); ++col) {
      const char ch = cells[col];
      if (ch == 'O' || ch == '*') {
        live.Add(static_cast<std::int64_t>(col), row, line.number, col + 1);
      } else if (ch != '.') {
        Malformed(line.number, col + 1,
                  "unexpected " + Describe(ch) + "; a plaintext row holds only '.' and 'O'");
      }
    }
    // The row's cells have been added by now, but the throw discards the pattern with them. `row`
    // is an index, so 65535 would be the 65536th row.
    if (cells.size() > MaxPatternSide || row >= MaxPatternSide) {
      Malformed(line.number, 1,
                "the pattern grows beyond " + std::to_string(MaxPatternSide) +
                    " cells; no world is that large");
    }
    width = std::max(width, static_cast<std::uint32_t>(cells.size()));
    ++row;
    if (!cells.empty()) rows = row;  // blank lines at the end are no rows
  }
  pattern.width = width;
  pattern.height = width == 0 ? 0 : rows;
  NormalizePattern(pattern);
  return pattern;
}

// ---- Life 1.06 ----

Pattern ReadLife106(std::string_view text) {
  Pattern pattern;
  LiveCells live(pattern);
  Lines lines(text);
  for (TextLine line; lines.Next(line);) {
    if (IsBlankLine(line.text) || line.text[0] == '#') continue;
    std::size_t pos = 0;
    std::int32_t coords[2] = {0, 0};
    for (std::int32_t& coord : coords) {
      while (pos < line.text.size() && IsBlank(line.text[pos]))
        ++pos;
      const std::size_t start = pos;
      std::optional<std::int32_t> value = ReadSigned(line.text, pos);
      // ReadSigned stops at the first character that is not a digit. Asking for a blank or the
      // line end after it refuses "1.5 2" and "3-4", which would otherwise be split into odd
      // pairs.
      if (!value || (pos < line.text.size() && !IsBlank(line.text[pos]))) {
        Malformed(line.number, start + 1, "expected two whole numbers, the x and y of a live cell");
      }
      coord = *value;
    }
    while (pos < line.text.size() && IsBlank(line.text[pos]))
      ++pos;
    // The loop has made sure that the y ended properly, so what is left is a third item: "3 4 5"
    // is refused at column 5.
    if (pos < line.text.size()) {
      Malformed(line.number, pos + 1, "unexpected " + Describe(line.text[pos]) + " after the y");
    }
    live.Add(coords[0], coords[1], line.number, 1);
  }
  NormalizePattern(pattern);
  return pattern;
}

// ---- Life 1.05 ----

Pattern ReadLife105(std::string_view text) {
  Pattern pattern;
  LiveCells live(pattern);
  // The column of a row's first character in the current block; row_y is the row the next line
  // fills. Both are 64-bit so that sums near the 32-bit edge can be compared below. Rows before
  // any "#P" start at (0, 0).
  std::int64_t block_x = 0;
  std::int64_t row_y = 0;
  Lines lines(text);
  for (TextLine line; lines.Next(line);) {
    const std::string_view content = line.text;
    if (!content.empty() && content[0] == '#') {
      if (StartsWith(content, "#R")) {
        pattern.torus = RuleOnLine(content.substr(2), line.number);
      } else if (StartsWith(content, "#P")) {
        // "#P" alone, as some well-known files have it, is the origin.
        std::int32_t coords[2] = {0, 0};
        if (!IsBlankLine(content.substr(2))) {
          std::size_t pos = 2;
          for (std::int32_t& coord : coords) {
            while (pos < content.size() && IsBlank(content[pos]))
              ++pos;
            const std::size_t start = pos;
            std::optional<std::int32_t> value = ReadSigned(content, pos);
            if (!value)
              Malformed(line.number, start + 1, "\"#P\" needs two whole numbers, x and y");
            coord = *value;
          }
        }
        // Every "#P" starts a new block and sets the row afresh. After "#P -2 5" the first
        // character of the next line is cell (-2, 5) and the line after that is row 6.
        block_x = coords[0];
        row_y = coords[1];
      }
      continue;  // #Life, #D, #N and the others
    }
    std::string_view cells = content;
    while (!cells.empty() && IsBlank(cells.back()))
      cells.remove_suffix(1);
    for (std::size_t col = 0; col < cells.size(); ++col) {
      const char ch = cells[col];
      if (ch == '*' || ch == 'O') {
        live.Add(block_x + static_cast<std::int64_t>(col), row_y, line.number, col + 1);
      } else if (ch != '.') {
        Malformed(line.number, col + 1,
                  "unexpected " + Describe(ch) + "; a Life 1.05 row holds only '.' and '*'");
      }
    }
    // LiveCells::Add has already narrowed the coordinates to 32 bits, but the throw discards the
    // pattern, so no wrapped cell gets out. With block_x at 2147483640 a row of 7 characters
    // passes and one of 8 is refused.
    if (block_x + static_cast<std::int64_t>(cells.size()) >
            std::numeric_limits<std::int32_t>::max() ||
        row_y >= std::numeric_limits<std::int32_t>::max()) {
      Malformed(line.number, 1, "the pattern grows beyond the coordinates that can be read");
    }
    // Blank lines get here too, so each is a dead row of its block.
    ++row_y;
  }
  NormalizePattern(pattern);
  return pattern;
}

// ---- detection ----

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  return text;
}

const char* FormatName(PatternFormat format) {
  switch (format) {
    case PatternFormat::Rle:
      return "RLE";
    case PatternFormat::Plaintext:
      return "plaintext";
    case PatternFormat::Life105:
      return "Life 1.05";
    case PatternFormat::Life106:
      return "Life 1.06";
    case PatternFormat::World:
      return "world file";
  }
  // Reached only by a value that is none of the enumerators. With no default in the switch, a
  // compiler can warn when a new format has no name.
  return "unknown";
}

namespace {

// A world file starts with a number token (decimal or $hex, maybe signed)
// that stands alone before a blank or the line end.
bool LooksLikeWorldFile(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && IsBlank(line[pos]))
    ++pos;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) ++pos;
  bool hex = false;
  if (pos < line.size() && line[pos] == '$') {
    hex = true;
    ++pos;
  }
  const std::size_t digits = pos;
  while (pos < line.size() && (hex ? std::isxdigit(static_cast<unsigned char>(line[pos]))
                                   : std::isdigit(static_cast<unsigned char>(line[pos])))) {
    ++pos;
  }
  // At least one digit, and nothing glued to it: "3" and "-$1F" qualify, while RLE data such as
  // "3o$" or "$$" does not.
  return pos > digits && (pos == line.size() || IsBlank(line[pos]));
}

// RLE data made of '.' alone passes as well and is then read as plaintext, because DetectFormat
// asks this before it falls back to RLE.
bool LooksLikePlaintextRow(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty()) return false;
  for (char ch : line) {
    if (ch != '.' && ch != 'O' && ch != '*') return false;
  }
  return true;
}

}  // namespace

PatternFormat DetectFormat(std::string_view text) {
  Lines lines(text);
  for (TextLine line; lines.Next(line);) {
    if (IsBlankLine(line.text)) continue;
    const std::string_view first = TrimBlanks(line.text);
    // The two readable versions must be tested before the bare "#Life" prefix, which matches them
    // too and would refuse them.
    if (StartsWith(first, "#Life 1.06")) return PatternFormat::Life106;
    if (StartsWith(first, "#Life 1.05")) return PatternFormat::Life105;
    if (StartsWith(first, "#Life") || StartsWith(first, "#MCell")) {
      throw ConvertError("line " + std::to_string(line.number) + ": \"" + std::string(first) +
                         "\" is a format that cannot be read; RLE, plaintext (.cells), "
                         "Life 1.05 and Life 1.06 can");
    }
    if (first[0] == '!' || LooksLikePlaintextRow(first)) return PatternFormat::Plaintext;
    if (LooksLikeWorldFile(line.text)) return PatternFormat::World;
    // Every path through the loop body after the blank test leaves the function, so the first line
    // with content decides. RLE takes what is left, be it a comment, a header or bare data, and
    // ReadRle refuses what it cannot read.
    return PatternFormat::Rle;
  }
  return PatternFormat::Rle;  // nothing but blanks: an empty pattern
}

Pattern ReadPattern(std::string_view text) {
  switch (DetectFormat(text)) {
    case PatternFormat::Rle:
      return ReadRle(text);
    case PatternFormat::Plaintext:
      return ReadPlaintext(text);
    case PatternFormat::Life105:
      return ReadLife105(text);
    case PatternFormat::Life106:
      return ReadLife106(text);
    case PatternFormat::World:
      break;
  }
  throw ConvertError("this is a world file, not a pattern file");
}

}  // namespace quorvin
