// The quorvin-convert command line.
#include "convert/convert_cli.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>

#include "convert/input_bytes.h"
#include "convert/pattern.h"
#include "convert/pattern_read.h"
#include "convert/pattern_write.h"
#include "convert/placement.h"
#include "convert/world_io.h"
#include "files/whole_file.h"

namespace quorvin {

namespace {

// Turns an argument list into one conversion: ParseArgs fills an Options, ConvertAndWrite reads
// the whole input, Convert builds the whole output as a string, and that string goes to a file or
// to standard output. Because the output is complete before writing starts, a refused input leaves
// an existing output file as it was. A bad command line travels as UsageError and ends in
// ConvertUsage; a refused input travels as ConvertError and ends in ConvertRefused. Options must
// hold an input name before Convert runs, since the default pattern name comes from it.
constexpr const char* Program = "quorvin-convert";

enum class Target { World, Rle, Cells };

// An empty optional means the option was not given, which Convert must tell from a given value:
// --delay 0 sets a delay of 0, while no --delay keeps the input world's delay or the default.
struct Options {
  std::optional<WorldSize> size;
  std::optional<std::uint32_t> margin;
  std::optional<std::uint16_t> delay;
  std::optional<DrawStyle> style;
  std::optional<Target> target;
  std::optional<std::string> output;
  std::optional<std::string> input;
  bool help = false;
  bool version = false;
};

// Not derived from std::exception, so the handlers in RunConvert do not catch it. ConvertAndWrite
// has to catch it around both ParseArgs and Convert, which throw it.
struct UsageError {
  std::string message;
};

// Splits at the first x of either case: "80X60" gives 80 and 60. In "1x2x3" the second part is
// "2x3", which is no number, so the text is refused.
WorldSize ParseSize(const std::string& text) {
  // Lowered keeps the length, so an index into the lowered copy is also right for `text`.
  const std::size_t x = Lowered(text).find('x');
  std::optional<std::uint32_t> w;
  std::optional<std::uint32_t> h;
  if (x != std::string::npos) {
    w = ParseWholeNumber(text.substr(0, x), 65535);
    h = ParseWholeNumber(text.substr(x + 1), 65535);
  }
  if (!w || !h)
    throw UsageError{"--size wants WxH, two whole numbers up to 65535, not '" + text + "'"};
  return {*w, *h};
}

// Reads the arguments left to right. An option given twice keeps its last value, but a second
// input file is an error. --help does not stop the loop, so a bad option after it is still
// reported.
Options ParseArgs(const std::vector<std::string>& args) {
  Options options;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // A lone "-" and an empty argument count as input names, not options. After "--" that holds
    // for every argument, so a file called "-x" can be named.
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
      if (options.input) throw UsageError{"more than one input file: '" + arg + "'"};
      options.input = arg;
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    std::optional<std::string> inline_value;
    // Splits "--size=80x60" into "--size" and "80x60" at the first '=', so a value may hold more
    // of them. Short options are not split: "-o=x" stays whole and is unknown.
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const bool known = arg == "--size" || arg == "--delay" || arg == "--style" ||
                       arg == "--margin" || arg == "--to" || arg == "-o" || arg == "--output";
    // Checked before a value is fetched, so an unknown last option is called unknown, not short of
    // a value. It also catches "--help=x", cut to "--help" above; the message shows the argument
    // as typed.
    if (!known) throw UsageError{"unknown option '" + args[i] + "'"};
    std::string value;
    if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like and moves the loop past it. That lets "-o
      // -" work, and it means "-o --help" names an output file.
      value = args[++i];
    } else {
      throw UsageError{arg + " needs a value"};
    }
    if (arg == "--size") {
      options.size = ParseSize(value);
    } else if (arg == "--delay") {
      std::optional<std::uint32_t> delay = ParseWholeNumber(value, 65535);
      if (!delay)
        throw UsageError{"--delay wants milliseconds from 0 to 65535, not '" + value + "'"};
      // The limit of 65535 given to ParseWholeNumber is what makes this narrowing lossless.
      options.delay = static_cast<std::uint16_t>(*delay);
    } else if (arg == "--style") {
      const std::string style = Lowered(value);
      if (style == "block") {
        options.style = DrawStyle::Block;
      } else if (style == "cross") {
        options.style = DrawStyle::Cross;
      } else if (style == "status") {
        options.style = DrawStyle::Status;
      } else {
        throw UsageError{"--style wants block, cross or status, not '" + value + "'"};
      }
    } else if (arg == "--margin") {
      // A refused number leaves the optional empty, the same state as no --margin at all, so it
      // must be checked here while the two can still be told apart.
      options.margin = ParseWholeNumber(value, 65535);
      if (!options.margin) {
        throw UsageError{"--margin wants a whole number of cells, not '" + value + "'"};
      }
    } else if (arg == "--to") {
      const std::string to = Lowered(value);
      if (to == "world") {
        options.target = Target::World;
      } else if (to == "rle") {
        options.target = Target::Rle;
      } else if (to == "cells") {
        options.target = Target::Cells;
      } else {
        throw UsageError{"--to wants world, rle or cells, not '" + value + "'"};
      }
    } else {
      options.output = value;
    }
  }
  return options;
}

// The file's name without its folders and its last extension.
std::string Stem(const std::string& path) {
  // Standard input has no file name to offer. The empty result leaves the pattern unnamed, and
  // plaintext output then falls back to "pattern".
  if (path == "-") return {};
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  // Just the last extension goes: "old/glider.v2.cells" gives "glider.v2". A dot in first place is
  // kept, so ".cells" does not become an empty name.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// What went wrong, from a "Runtime error NNN creating 'NAME': reason" line.
std::string FailureReason(const std::string& report, const std::string& name) {
  const std::string lead = "'" + name + "': ";
  const std::size_t at = report.find(lead);
  // A report without the quoted name is returned whole, so that no message is lost.
  return at == std::string::npos ? report : report.substr(at + lead.size());
}

// Every input becomes a Pattern first, whatever the output. Throws UsageError when options do not
// suit the target, which can depend on the format found in `bytes` and so cannot be settled in
// ParseArgs.
std::string Convert(const Options& options, const std::string& bytes) {
  const PatternFormat format = DetectFormat(bytes);
  const bool from_world = format == PatternFormat::World;
  std::optional<WorldImage> input_world;
  Pattern pattern;
  if (from_world) {
    input_world = ParseWorldFile(bytes);
    pattern = PatternOfWorld(*input_world);
  } else {
    pattern = ReadPattern(bytes);
  }
  if (pattern.name.empty()) pattern.name = Stem(*options.input);

  const Target target = options.target.value_or(from_world ? Target::Rle : Target::World);
  // With no --to, a world input goes to RLE, so --delay on a world file is refused here unless
  // --to world is given.
  if (target != Target::World && (options.delay || options.style)) {
    throw UsageError{"--delay and --style belong to world output (--to world)"};
  }
  const PlacementRequest request{options.size, options.margin};

  if (target == Target::World) {
    WorldImage world = PlacePattern(pattern, request);
    // PlacePattern sees just the pattern and the request, so the input world's delay and style
    // have to be carried over by hand.
    if (input_world) {
      world.step_delay = input_world->step_delay;
      world.style = input_world->style;
    } else {
      world.step_delay = DefaultPatternDelay;
    }
    // Must come after the defaults above, so that the command line wins: an input world with delay
    // 200 and --delay 80 gives 80.
    if (options.delay) world.step_delay = *options.delay;
    if (options.style) world.style = *options.style;
    return FormatWorldFile(world);
  }

  Pattern out = pattern;
  // A pattern with neither --size nor --margin skips placement, so it is written as it was read
  // and need not fit a world.
  if (from_world || options.size || options.margin) {
    out = PatternOfWorld(PlacePattern(pattern, request));
    // PatternOfWorld builds a new pattern from the image, so the name settled earlier is put back.
    out.name = pattern.name;
  }
  if (target == Target::Rle) return WriteRle(out);
  return WritePlaintext(out, out.name.empty() ? "pattern" : out.name);
}

}  // namespace

std::string ConvertHelpText() {
  // The text starts right after the parenthesis, as a line break there would be printed. Its
  // limits are written out by hand and must be kept in step with the code: 16 MiB with
  // MaxInputText, the default delay with DefaultPatternDelay. The screen sizes follow from 639 x
  // 471: divided by 4 that is 159 x 117, by 3 it is 213 x 157.
  return R"(Usage: quorvin-convert [OPTION]... INPUT
Converts Life pattern files to quorvin world files and world files back to
patterns. INPUT is a file name, or - for standard input. Its format is told
from its content: RLE, plaintext (.cells), Life 1.05, Life 1.06, or a quorvin
world file.

Options:
  --to world|rle|cells  what to write; world for a pattern, rle for a world
                        file when not given
  -o, --output FILE     write to FILE instead of standard output; a FILE of -
                        is standard output (name a file called - as ./-)
  --size WxH            the world's size (W columns, H rows); without it the
                        size of an RLE ":Tw,h" torus, else a world that fills
                        the screen (see below)
  --margin N            a world just around the pattern instead: its bounding
                        box with N dead cells on each side
  --delay MS            the world's step delay in milliseconds, 0-65535
                        (default 50, or the input world's)
  --style block|cross|status
                        the world's drawing style (default block, or the
                        input world's)
  -h, --help            show this help and exit
  --version             show the version and exit

Patterns must be Conway's Life (B3/S23, also written b3/s23, 23/3, S23/B3 or
Life), on the plane or on a torus (":Tw,h"). The pattern is centred in the
world. Without --size or --margin, a pattern on the plane gets room to grow:
the world that fills the screen with cells of 4 pixels (159 x 117), or of 3
(213 x 157) when the pattern and 10 cells around it need more; a larger
pattern gets its box and a margin of up to 10 cells. A world must have fewer
than 65528 cells and be at most 639 cells wide and 471 high, so that it can
be shown on the 640 x 480 screen.
With --to rle or --to cells and a pattern as input, the pattern is written
as it is, unless --size or --margin places it in a world first.

Refused: an input larger than 16 MiB (standard input and devices too), a
directory, an input with nothing but blanks in it, and a plaintext output
that would be larger than 16 MiB (RLE holds any pattern in little space).

Exit status: 0 on success, 1 when the input cannot be read, is malformed or
is refused, or the output cannot be written (standard output included: closed,
full, or a pipe nobody reads any more), 2 for a bad command line.
)";
}

namespace {

// One line on standard error; names in it may hold any byte but a line end.
void Say(std::ostream& err, const std::string& message) {
  // The line end is added after PrintableName, which would turn it into a space.
  err << Program << ": " << PrintableName(message) << "\n";
}

void SayUsageError(std::ostream& err, const std::string& message) {
  Say(err, message);
  err << "Try '" << Program << " --help' for more information.\n";
}

// Writes `text` to standard output (`out`). A failed write (standard output
// closed, a full disk, a pipe whose reader has gone) is said on `err` with the
// host's reason when there is one, and is a refusal.
int WriteStandardOutput(std::ostream& out, std::ostream& err, const std::string& text) {
  // Cleared so that an old error is not reported as the reason for this write.
  errno = 0;
  out << text;
  // Buffered text may not reach the descriptor until now, so a full disk can go unnoticed without
  // the flush.
  out.flush();
  if (out) return ConvertOk;
  // Saved before anything is written to `err`, since that may change errno.
  const int error = errno;
  err << Program << ": cannot write to standard output";
  if (error != 0) err << ": " << std::strerror(error);
  err << "\n";
  return ConvertRefused;
}

// A pattern file has something in it besides a byte-order mark, blanks and
// line ends.
bool HoldsNothing(const std::string& bytes) {
  return WithoutByteOrderMark(bytes).find_first_not_of(" \t\r\n") == std::string::npos;
}

int ConvertAndWrite(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
  Options options;
  try {
    options = ParseArgs(args);
    // Answered before the check for an input, so --help needs no file name.
    if (options.help) return WriteStandardOutput(out, err, ConvertHelpText());
    if (options.version) {
      return WriteStandardOutput(out, err, std::string(Program) + " " + QUORVIN_VERSION + "\n");
    }
    if (!options.input) throw UsageError{"no input file (use - for standard input)"};
  } catch (const UsageError& error) {
    SayUsageError(err, error.message);
    return ConvertUsage;
  }

  const std::string& input = *options.input;
  const std::string input_label = input == "-" ? "standard input" : input;
  std::string result;
  try {
    const std::string bytes =
        input == "-" ? ReadInputStream(in, input_label) : ReadInputFile(input);
    if (HoldsNothing(bytes)) throw ConvertError("no pattern in " + input_label);
    // Errors from Convert do not name the input, so the label is added here. The reading errors
    // above already carry it and stay outside this inner block. A UsageError passes through to the
    // outer handler.
    try {
      result = Convert(options, bytes);
    } catch (const ConvertError& error) {
      throw ConvertError(input_label + ": " + error.what());
    }
  } catch (const UsageError& error) {
    SayUsageError(err, error.message);
    return ConvertUsage;
  } catch (const ConvertError& error) {
    Say(err, error.what());
    return ConvertRefused;
  }

  // "-" is standard output, as for the input; a file of that name is "./-".
  if (!options.output || *options.output == "-") return WriteStandardOutput(out, err, result);
  std::string report;
  if (WriteWholeFile(*options.output, result, report) != 0) {
    // The report holds the name as well; FailureReason cuts it down to the reason so that the name
    // is said once.
    Say(err, "cannot write " + *options.output + ": " + FailureReason(report, *options.output));
    return ConvertRefused;
  }
  return ConvertOk;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  // The limits on input and output keep memory small; these are the last
  // resort, so that nothing unforeseen ends the converter with an abort.
  try {
    return ConvertAndWrite(args, in, out, err);
  } catch (const std::bad_alloc&) {
    // Written piece by piece, as Say would copy the message into a new string when memory has just
    // run out. This handler must stand before the one for std::exception, the base of bad_alloc.
    err << Program << ": out of memory\n";
  } catch (const std::exception& error) {
    Say(err, error.what());
  }
  return ConvertRefused;
}

}  // namespace quorvin
