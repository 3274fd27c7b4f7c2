// Writing a whole file of bytes at once, for the converter, with the same
// rules as a world save: the old file or the new one is whole under some name
// at every moment, links, owner, group, mode and extended attributes are
// kept, and nothing is left behind on a failure or a stop signal.
#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// Writes `bytes` as the file `name`. Returns 0, or the file error's code with
// its "Runtime error ..." line in `report` (which names the copy of the old
// contents, if a failure left one). SIGINT, SIGTERM and SIGHUP wait while the
// file is written and act once it is done.
int WriteWholeFile(std::string_view name, std::string_view bytes, std::string& report);

}  // namespace quorvin
