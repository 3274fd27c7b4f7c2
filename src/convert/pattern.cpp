// The pattern model's bookkeeping and the rule check.
#include "convert/pattern.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace quorvin {

// Brings patterns to one standard form and decides which rule texts count as Conway's Life.
// NormalizePattern sorts the cells by row, then column, which puts duplicates side by side for
// removal and the top and bottom rows at the ends of the list. It then widens a declared box to
// cover the cells, never shrinking it; with no cells the box stays as given. ParseRule splits a
// rule text at the colon, has IsConwaysLife judge the first part through DigitSet, and reads the
// second as a torus. Texts that cannot be converted end in ConvertError.
void NormalizePattern(Pattern& pattern) {
  auto& cells = pattern.cells;
  std::sort(cells.begin(), cells.end(),
            [](const CellPos& a, const CellPos& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  if (cells.empty()) return;

  // 64-bit sums, because cells at both ends of the 32-bit range are 4294967296 columns apart,
  // which 32 bits cannot hold.
  std::int64_t left = cells.front().x;
  std::int64_t right = left;
  const std::int64_t top_cell = cells.front().y;
  const std::int64_t bottom_cell = cells.back().y;
  for (const CellPos& cell : cells) {
    left = std::min<std::int64_t>(left, cell.x);
    right = std::max<std::int64_t>(right, cell.x);
  }
  std::int64_t top = top_cell;
  std::int64_t bottom = bottom_cell;
  // A box counts when both sides are above 0. With left 0 and width 10 it ends at column 9; a cell
  // at column 12 moves the right edge there, and the width becomes 13.
  if (pattern.width > 0 && pattern.height > 0) {
    left = std::min<std::int64_t>(left, pattern.left);
    top = std::min<std::int64_t>(top, pattern.top);
    right = std::max<std::int64_t>(right, std::int64_t{pattern.left} + pattern.width - 1);
    bottom = std::max<std::int64_t>(bottom, std::int64_t{pattern.top} + pattern.height - 1);
  }
  const std::int64_t width = right - left + 1;
  const std::int64_t height = bottom - top + 1;
  // Checked before the fields are set, so a refused pattern keeps its old box, though its cells
  // are already sorted.
  if (width > MaxPatternSide || height > MaxPatternSide) {
    throw ConvertError("the pattern is " + std::to_string(width) + " x " + std::to_string(height) +
                       " cells; no world can be larger than " + std::to_string(MaxPatternSide) +
                       " cells on a side");
  }
  pattern.left = static_cast<std::int32_t>(left);
  pattern.top = static_cast<std::int32_t>(top);
  pattern.width = static_cast<std::uint32_t>(width);
  pattern.height = static_cast<std::uint32_t>(height);
}

namespace {

// Text of nothing but blanks gives an empty string: the first loop runs to the end and the second
// has nothing left.
std::string Trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    --end;
  return std::string(text.substr(begin, end - begin));
}

// Digits as a set of neighbour counts (bit n for digit n); nullopt when the
// text holds anything but digits 0..8.
std::optional<unsigned> DigitSet(std::string_view digits) {
  // Order and repeats do not matter: "32" and "233" both give the set of "23". No digits give the
  // empty set, which is not a failure.
  unsigned set = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '8') return std::nullopt;
    set |= 1u << (ch - '0');
  }
  return set;
}

constexpr unsigned Birth = 1u << 3;
// "23" sets bits 2 and 3, 4 + 8 = 12; a birth set of "3" is 8.
constexpr unsigned Survival = (1u << 2) | (1u << 3);

// True when `rule` (lower case, no blanks at the ends) spells Conway's Life.
bool IsConwaysLife(const std::string& rule) {
  // The names go first because "conway's life" holds an s and would otherwise be read as B and S
  // parts. An empty rule is Life too, so ":T30,20" needs no rule before the colon.
  if (rule.empty() || rule == "life" || rule == "conway" || rule == "conway's life") return true;
  if (rule.find_first_of("bs") != std::string::npos) {
    // B and S parts, in either order, with or without a slash between them.
    std::optional<unsigned> birth;
    std::optional<unsigned> survival;
    std::size_t i = 0;
    while (i < rule.size()) {
      const char letter = rule[i];
      if (letter != 'b' && letter != 's') return false;
      // The scan takes 9 along as a digit so that DigitSet refuses the part. For "b3/s23" the
      // first part ends at 2, the slash moves i to 3, and the second part ends at 6.
      std::size_t end = rule.find_first_not_of("0123456789", i + 1);
      if (end == std::string::npos) end = rule.size();
      std::optional<unsigned> set = DigitSet(std::string_view(rule).substr(i + 1, end - i - 1));
      std::optional<unsigned>& slot = letter == 'b' ? birth : survival;
      // A filled slot means the letter came twice, as in "b3/b3".
      if (!set || slot) return false;
      slot = set;
      i = end;
      if (i < rule.size() && rule[i] == '/') {
        ++i;
        // A slash must have a part after it, so "b3/s23/" is refused.
        if (i == rule.size()) return false;
      }
    }
    // An empty optional equals no number, so a rule with one part missing, such as "b3", is not
    // Life.
    return birth == Birth && survival == Survival;
  }
  // The old spelling: survival counts, a slash, birth counts.
  const std::size_t slash = rule.find('/');
  if (slash == std::string::npos) return false;
  std::optional<unsigned> survival = DigitSet(std::string_view(rule).substr(0, slash));
  // A second slash lands in this part and fails as a non-digit.
  std::optional<unsigned> birth = DigitSet(std::string_view(rule).substr(slash + 1));
  return birth == Birth && survival == Survival;
}

}  // namespace

// Changes bytes in place and keeps the length, which ParseSize relies on. The cast is needed
// because std::tolower is undefined for negative values.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& ch : lowered)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lowered;
}

// Accepts digits alone, with no sign or blank; leading zeros are fine, and empty text is refused.
std::optional<std::uint32_t> ParseWholeNumber(std::string_view digits, std::uint32_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(ch - '0');
    // Tested after each digit, so a long run of digits cannot wrap around. With limit 65535,
    // "65536" stops at 6553 * 10 + 6.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string PrintableName(std::string_view name) {
  std::string printable(name);
  for (char& ch : printable) {
    const auto byte = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass unchanged, so names in UTF-8 stay readable.
    if (byte < 0x20 || byte == 0x7F) ch = ' ';
  }
  return printable;
}

// Gives the torus size, or nullopt for the plane. "B3/S23:T30,20" splits into the rule "b3/s23"
// and the grid "T30,20", giving 30 x 20.
std::optional<TorusSize> ParseRule(std::string_view text) {
  const std::string whole = Trimmed(text);
  const std::size_t colon = whole.find(':');
  const std::string rule = Lowered(Trimmed(std::string_view(whole).substr(0, colon)));
  if (!IsConwaysLife(rule)) {
    throw ConvertError("the rule \"" + whole +
                       "\" is not Conway's Life (B3/S23); only Life patterns can be converted");
  }
  if (colon == std::string::npos) return std::nullopt;

  const std::string grid = Trimmed(std::string_view(whole).substr(colon + 1));
  // Nothing after the colon becomes '\0', which ends in the default case below.
  const char kind = grid.empty() ? '\0' : static_cast<char>(std::toupper(grid[0]));
  const char* what = nullptr;
  switch (kind) {
    case 'T':
      break;
    case 'P':
      what = "a plane with edges";
      break;
    case 'K':
      what = "a Klein bottle";
      break;
    case 'S':
      what = "a sphere";
      break;
    case 'C':
      what = "a cross-surface";
      break;
    default:
      what = "an unknown kind of grid";
      break;
  }
  if (what != nullptr) {
    throw ConvertError("the bounded grid \":" + grid + "\" (" + what +
                       ") is not a torus; only \":Tw,h\" can be converted");
  }
  const std::string size = grid.substr(1);
  // Looked for before the numbers are read, so that "T30+5,20" gets this message and not the one
  // about the form.
  if (size.find_first_of("+*") != std::string::npos) {
    throw ConvertError("the torus \":" + grid +
                       "\" is twisted or shifted; only a plain \":Tw,h\" can be converted");
  }
  // Without a comma the whole text is tried as the width and the height stays empty, which is
  // refused below.
  const std::size_t comma = size.find(',');
  const std::optional<std::uint32_t> width =
      ParseWholeNumber(std::string_view(size).substr(0, comma), 65535);
  std::optional<std::uint32_t> height;
  if (comma != std::string::npos) {
    height = ParseWholeNumber(std::string_view(size).substr(comma + 1), 65535);
  }
  if (!width || !height) {
    throw ConvertError("the torus size \":" + grid +
                       "\" is not of the form \":Tw,h\" with sides up to 65535");
  }
  if (*width == 0 && *height == 0) return std::nullopt;  // unbounded: the plane
  if (*width == 0 || *height == 0) {
    throw ConvertError("the grid \":" + grid +
                       "\" is infinite in one direction (a tube); only a torus can be converted");
  }
  // Both sides are from 1 to 65535 here, so the casts lose nothing.
  return TorusSize{static_cast<std::uint16_t>(*width), static_cast<std::uint16_t>(*height)};
}

}  // namespace quorvin
