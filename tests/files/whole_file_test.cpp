// A whole file written at once, as the converter writes its output: the same
// rules as a world save, reported as a code and a line instead of an exit.
#include "files/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/posix_files.h"
#include "files_fixture.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

using WholeFileTest = FilesTest;

TEST_F(WholeFileTest, WritesNewAndExistingFilesKeepingTheirLinks) {
  std::string report;
  ASSERT_EQ(WriteWholeFile("new.wld", "fresh\r\n", report), 0) << report;
  EXPECT_EQ(ReadFile("new.wld"), "fresh\r\n");
  EXPECT_EQ(report, "");

  WriteFile("old.wld", "old contents");
  fs::create_hard_link("old.wld", "other.wld");
  ASSERT_EQ(WriteWholeFile("old.wld", "new contents", report), 0) << report;
  EXPECT_EQ(ReadFile("other.wld"), "new contents");
  EXPECT_EQ(ListDirectory(), "new.wld old.wld other.wld") << "no temporary file is left";
}

TEST_F(WholeFileTest, AFailureIsReportedAndLeavesTheOldFile) {
  WriteFile("locked.wld", "old contents");
  ASSERT_EQ(chmod("locked.wld", 0444), 0);
  std::string report;
  EXPECT_EQ(WriteWholeFile("locked.wld", "new contents", report), AccessDenied);
  EXPECT_EQ(report.rfind("Runtime error 005 creating 'locked.wld'", 0), 0u) << report;
  EXPECT_EQ(ReadFile("locked.wld"), "old contents");
  EXPECT_EQ(PendingFileError(), 0) << "the failure is not left pending";

  EXPECT_EQ(WriteWholeFile("no/such/dir/x.wld", "bytes", report), PathNotFound);
  EXPECT_EQ(ListDirectory(), "locked.wld");
}

// A stop signal that comes while the file is written is held back until the
// file is whole under its name, so that nothing half-written is left when it
// ends the program.
std::string contents_when_signalled;
bool signalled = false;

void NoteContents(int /*signal*/) {
  signalled = true;
  std::ifstream file("w.wld", std::ios::binary);
  contents_when_signalled.assign(std::istreambuf_iterator<char>(file), {});
}

class WritesThenASignal final : public LinuxFiles {
 public:
  HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) override {
    raise(SIGTERM);
    return LinuxFiles::Write(fd, from, bytes);
  }
};
WritesThenASignal writes_then_a_signal;

TEST_F(WholeFileTest, AStopSignalWaitsUntilTheFileIsWritten) {
  WriteFile("w.wld", "old contents");
  struct sigaction noting {};
  struct sigaction previous {};
  noting.sa_handler = NoteContents;
  sigemptyset(&noting.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &noting, &previous), 0);
  UseFiles(writes_then_a_signal);
  signalled = false;
  std::string report;
  const int code = WriteWholeFile("w.wld", "new contents", report);
  sigaction(SIGTERM, &previous, nullptr);
  EXPECT_EQ(code, 0) << report;
  EXPECT_TRUE(signalled);
  EXPECT_EQ(contents_when_signalled, "new contents");
  EXPECT_EQ(ListDirectory(), "w.wld");
}

// A directory `length` bytes long below the current one, made one part at a
// time; removed with everything in it when the object goes (a path that long
// is more than the fixture's cleaning can reach).
class DeepDirectory {
 public:
  explicit DeepDirectory(std::size_t length) {
    while (path_.size() < length) {
      if (!path_.empty()) path_.push_back('/');
      path_.append(std::min<std::size_t>(250, length - path_.size()), 'd');
      EXPECT_EQ(mkdir(path_.c_str(), 0755), 0) << std::strerror(errno);
    }
  }
  ~DeepDirectory() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(path_, ignored))
      fs::remove(entry.path(), ignored);
    for (std::string path = path_; !path.empty();) {
      rmdir(path.c_str());
      const std::size_t slash = path.find_last_of('/');
      path.resize(slash == std::string::npos ? 0 : slash);
    }
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Writes that fill the disk after `writes_before_failure` of them.
int writes_before_failure = 0;
class FillingWrites final : public LinuxFiles {
 public:
  HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) override {
    if (writes_before_failure-- > 0) return LinuxFiles::Write(fd, from, bytes);
    return {0, ENOSPC};
  }
};
FillingWrites filling_writes;

// Near PATH_MAX a temporary file's name no longer fits after the directory's
// path; it is made through the directory's descriptor, so a failed write
// never leaves half a file under the target's name.
TEST_F(WholeFileTest, ALongDirectoryPathIsStillWrittenThroughATemporaryFile) {
  const DeepDirectory deep(4080);
  const std::string name = deep.Path() + "/t.wld";
  ASSERT_LT(name.size(), static_cast<std::size_t>(PATH_MAX));
  ASSERT_GE((deep.Path() + "/.quorvin-save-XXXXXX").size(), static_cast<std::size_t>(PATH_MAX));
  const std::string bytes(1000, '*');
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "an old file" : "a new file");
    if (exists) WriteFile(name, "old contents");
    UseFiles(filling_writes);
    writes_before_failure = 2;
    std::string report;
    EXPECT_EQ(WriteWholeFile(name, bytes, report), DiskFull);
    EXPECT_EQ(report.rfind("Runtime error 101 writing '", 0), 0u) << report;
    EXPECT_EQ(ListDirectory(deep.Path()), exists ? "t.wld" : "");
    if (exists) {
      EXPECT_EQ(ReadFile(name), "old contents");
    }
  }
  ResetHostFilesState();
  std::string report;
  ASSERT_EQ(WriteWholeFile(name, bytes, report), 0) << report;
  EXPECT_EQ(ReadFile(name), bytes);
  EXPECT_EQ(ListDirectory(deep.Path()), "t.wld");
}

}  // namespace
}  // namespace quorvin
