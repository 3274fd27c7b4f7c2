// The converter's input read whole into memory, within a fixed limit, so
// that an endless stream or a device ends in a refusal instead of filling
// memory.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace quorvin {

// The largest input read: far more than any pattern a world can hold needs
// (a Life 1.06 list of 65527 cells is under 2 MB).
inline constexpr std::size_t MaxInputBytes = std::size_t{16} << 20;
inline constexpr const char* MaxInputText = "16 MiB";

// The bytes of the file `name`, read with read(2). Refuses (ConvertError,
// naming `name`) a directory, an input larger than MaxInputBytes and a read
// that fails. Devices and pipes are read like files, up to the limit.
std::string ReadInputFile(const std::string& name);

// The bytes of `in` up to its end, refused like ReadInputFile's; `label`
// names it in the refusal.
std::string ReadInputStream(std::istream& in, const std::string& label);

}  // namespace quorvin
