#include "files/world_file.h"

#include "files/backup_files.h"
#include "files/file_error.h"
#include "files/file_names.h"
#include "files/host_files.h"
#include "files/text_file.h"
#include "platform/program_state.h"

namespace quorvin {

std::string WorldFileName;

WorldRead ReadWorldFile(std::string_view name) {
  OpenForReading(name);
  CheckFileError();
  const WorldRead read = ReadWorld(WorldFileSource());
  if (read.end == WorldReadEnd::Failed) {
    if (read.failure.kind == ReadFailure::Kind::MalformedNumber) {
      SetFileError(MalformedNumber, "reading", name, "malformed number");
    } else {
      SetHostFileError(read.failure.host_error, "reading", name);
    }
  }
  CheckFileError();
  CloseWorldFile();
  CheckFileError();
  return read;
}

// The save never destroys the world file: OpenForSaving chooses a temporary
// file that replaces it at the close, or an in-place write with a copy of the
// old contents kept until the new ones are whole, in the file's turn. On a
// failure CheckFileError removes the temporary file or names the copy.
void WriteWorldFile(std::string_view name, const WorldImage& world) {
  OpenForSaving(name);
  CheckFileError();
  WriteWorld(world, WorldFileSink());
  CheckFileError();
  CloseWorldFile();
  CheckFileError();
}

void ResetWorldFileState() {
  WorldFileName.clear();
  ResetHostFilesState();
  ResetFileNameState();
  ResetTextFileState();
  ResetBackupFileState();
}

namespace {
const StateReset reset_world_file_state_registered(ResetWorldFileState);
}  // namespace

}  // namespace quorvin
