/*
 * Runs the current test a second time in a child process that has given up root, and turns the
 * child's exit status and output into expectations of the parent. In the child geteuid is no
 * longer 0, so the same call returns false there and the test body goes on. The prepared
 * directory's path travels through an environment variable, set between fork and exec and read by
 * PreparedDirectory.
 */
#include "unprivileged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string>

namespace quorvin {

namespace {

// Where the rerun finds the directory root prepared for it.
constexpr const char* PreparedDirectoryVariable = "QUORVIN_TEST_PREPARED_DIR";

}  // namespace

std::filesystem::path PreparedDirectory() {
  const char* directory = std::getenv(PreparedDirectoryVariable);
  return directory != nullptr ? std::filesystem::path(directory) : std::filesystem::path();
}

bool RerunUnprivileged(const RootPreparation& prepare) {
  if (geteuid() != 0) return false;

  std::string prepared;
  if (prepare) {
    prepared = (std::filesystem::temp_directory_path() / "quorvin-prepared-XXXXXX").string();
    EXPECT_NE(mkdtemp(prepared.data()), nullptr) << "cannot make the prepared directory";
    // mkdtemp makes the directory with mode 0700, which would keep user 65534 out.
    EXPECT_EQ(chmod(prepared.c_str(), 0755), 0);
    prepare(prepared);
  }

  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  // readlink writes no terminator; the zero fill and the byte held back supply it.
  std::array<char, PATH_MAX> self{};
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  EXPECT_GT(length, 0) << "cannot find the test program";
  if (length <= 0) return true;

  int output[2];
  EXPECT_EQ(pipe(output), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    close(output[0]);
    close(output[1]);
    // The test's own directory belongs to root; the child makes its own.
    if (chdir("/") != 0) _exit(126);
    if (!prepared.empty()) setenv(PreparedDirectoryVariable, prepared.c_str(), 1);
    execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
          self.data(), filter.c_str(), "--gtest_color=no", static_cast<char*>(nullptr));
    _exit(127);
  }
  // read reports the end only when no process holds the write end, so with this copy open the loop
  // below would never finish.
  close(output[1]);
  std::string text;
  std::array<char, 4096> chunk{};
  ssize_t got;
  while ((got = read(output[0], chunk.data(), chunk.size())) > 0) {
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "as user 65534 the test failed (or setpriv could not run it):\n"
      << text;
  // A filter that matches nothing also exits with 0, so the status alone does not show that the
  // test ran.
  EXPECT_NE(text.find("[  PASSED  ] 1 test."), std::string::npos)
      << "as user 65534 the test did not run:\n"
      << text;
  if (!prepared.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(prepared, ignored);
  }
  return true;
}

}  // namespace quorvin
