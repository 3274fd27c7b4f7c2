#include "files/host_files.h"

namespace quorvin {
namespace {

// The host's files in use; a test puts others in use through UseFiles.
HostFiles* files_in_use = nullptr;

}  // namespace

HostFiles& Files() {
  return files_in_use != nullptr ? *files_in_use : StandardFiles();
}

void UseFiles(HostFiles& files) {
  files_in_use = &files;
}

void ResetHostFilesState() {
  files_in_use = nullptr;
}

}  // namespace quorvin
