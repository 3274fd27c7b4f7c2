// The browser's files: Emscripten's file system, in memory and kept in the
// page's storage. It answers the POSIX calls, but keeps no extended
// attributes (a save there has none to keep) and no file flags (no directory
// is append-only). Only in the browser build, whose StandardFiles it is.
#include <cerrno>

#include "files/posix_files.h"

namespace quorvin {
namespace {

class BrowserFiles final : public PosixFiles {
 public:
  HostResult<std::size_t> ListAttributes(int /*fd*/, char* /*into*/,
                                         std::size_t /*size*/) override {
    return {0, ENOTSUP};
  }
  HostResult<std::size_t> GetAttribute(int /*fd*/, const std::string& /*name*/, void* /*into*/,
                                       std::size_t /*size*/) override {
    return {0, ENOTSUP};
  }
  int SetAttribute(int /*fd*/, const std::string& /*name*/, const void* /*value*/,
                   std::size_t /*size*/) override {
    return ENOTSUP;
  }
  int RemoveAttribute(int /*fd*/, const std::string& /*name*/) override { return ENOTSUP; }
  bool AppendOnly(int /*fd*/) override { return false; }
};

}  // namespace

HostFiles& StandardFiles() {
  // Never destroyed: a save still under way as the program ends is abandoned through it.
  static BrowserFiles* const files = new BrowserFiles;
  return *files;
}

}  // namespace quorvin
