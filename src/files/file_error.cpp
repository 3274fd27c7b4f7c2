#include "files/file_error.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/host_files.h"
#include "files/text_file.h"
#include "files/world_path.h"
#include "platform/exit.h"
#include "platform/program_state.h"

namespace quorvin {
namespace {

// The pending file error code; 0 when the last operations succeeded.
int pending_code = 0;
// What the pending error was doing, on which file and why, for the report line.
std::string pending_operation;
std::string pending_file;
std::string pending_detail;
// Where the old world is kept when a failed save leaves it under another name.
std::string pending_kept;

// True when the directory part of `file_name` (the current directory when it
// has none) is an existing directory.
bool DirectoryPartExists(std::string_view file_name) {
  const HostResult<struct stat> info =
      Files().StatusAt(AT_FDCWD, DirectoryOf(std::string(file_name)), 0);
  return info.error == 0 && S_ISDIR(info.value.st_mode);
}

}  // namespace

int FileErrorCode(int errno_value, std::string_view file_name) {
  switch (errno_value) {
    case 0:
      return OtherFileError;  // a failure the host did not explain is never "success"
    case ENOENT:
      // The host says "no such file" for a missing directory on the way too;
      // the classic codes tell the two apart.
      return DirectoryPartExists(file_name) ? FileNotFound : PathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return PathNotFound;
    case EMFILE:
    case ENFILE:
      return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DiskFull;
    default:
      return OtherFileError;
  }
}

void SetFileError(int code, std::string_view operation, std::string_view file_name,
                  std::string_view detail) {
  if (pending_code != 0) return;
  pending_code = code;
  pending_operation = operation;
  pending_file = file_name;
  pending_detail = detail;
}

void SetHostFileError(int errno_value, std::string_view operation, std::string_view file_name) {
  const char* detail = errno_value != 0 ? std::strerror(errno_value) : "unexplained failure";
  SetFileError(FileErrorCode(errno_value, file_name), operation, file_name, detail);
}

int PendingFileError() {
  return pending_code;
}

int TakeFileError() {
  const int code = pending_code;
  ResetFileErrorState();
  return code;
}

std::string FileErrorReport() {
  if (pending_code == 0) return {};
  char number[8];
  std::snprintf(number, sizeof number, "%03d", pending_code);
  std::string report = "Runtime error " + std::string(number) + " " + pending_operation + " '" +
                       pending_file + "': " + pending_detail;
  if (!pending_kept.empty()) report += "; the old world is kept in '" + pending_kept + "'";
  return report;
}

void CheckFileError() {
  if (pending_code == 0) return;
  // A save in progress is given up: a temporary file goes and the old world
  // file stays as it was, or, for a file part-written in place, the copy of
  // the old world stays and the report names it.
  pending_kept = AbandonWorldFile();
  EndProgram(pending_code, FileErrorReport(), ConsoleStream::Err);
}

void ResetFileErrorState() {
  pending_code = 0;
  pending_operation.clear();
  pending_file.clear();
  pending_detail.clear();
  pending_kept.clear();
}

namespace {
const StateReset reset_file_error_state_registered(ResetFileErrorState);
}  // namespace

}  // namespace quorvin
