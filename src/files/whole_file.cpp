#include "files/whole_file.h"

#include <signal.h>

#include "files/file_error.h"
#include "files/text_file.h"

namespace quorvin {
namespace {

// Holds the stop signals back for its lifetime: one that comes meanwhile is
// delivered when it ends, when no half-written file is left to clean up.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
      sigaddset(&stops, signal);
    sigprocmask(SIG_BLOCK, &stops, &previous_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace

int WriteWholeFile(std::string_view name, std::string_view bytes, std::string& report) {
  const StopSignalsHeld held;
  OpenForSaving(name);
  WriteText(bytes);
  if (PendingFileError() == 0) CloseWorldFile();
  const std::string kept = PendingFileError() != 0 ? AbandonWorldFile() : std::string();
  report = FileErrorReport();
  if (!kept.empty()) report += "; the old contents are kept in '" + kept + "'";
  return TakeFileError();
}

}  // namespace quorvin
