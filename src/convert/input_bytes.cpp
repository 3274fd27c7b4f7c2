// Reading the converter's input within MaxInputBytes.
#include "convert/input_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <string>

#include "convert/pattern.h"

namespace quorvin {

namespace {

[[noreturn]] void RefuseTooLarge(const std::string& label) {
  throw ConvertError(label + " is larger than " + MaxInputText +
                     "; no pattern that a world can hold needs that much");
}

[[noreturn]] void RefuseUnreadable(const std::string& label, int error) {
  throw ConvertError("cannot read " + label + ": " + std::strerror(error));
}

// Closes the descriptor however the reading ends.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ReadInputFile(const std::string& name) {
  // Opened without waiting, so that a named pipe nobody writes to reads as
  // empty instead of holding the converter up; then read normally, so that
  // a pipe with a writer (a shell's <(...)) is read to its end.
  const OpenFile file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.fd() < 0) RefuseUnreadable(name, errno);
  struct stat status {};
  if (::fstat(file.fd(), &status) != 0) RefuseUnreadable(name, errno);
  if (S_ISDIR(status.st_mode)) throw ConvertError(name + " is a directory, not a pattern file");
  const int flags = ::fcntl(file.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    RefuseUnreadable(name, errno);
  }

  // One byte more than the limit tells a file at the limit from a larger one.
  std::string bytes;
  std::size_t used = 0;
  while (used <= MaxInputBytes) {
    if (bytes.size() == used) {
      bytes.resize(std::min(MaxInputBytes + 1, 2 * used + (std::size_t{64} << 10)));
    }
    const ssize_t got = ::read(file.fd(), bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RefuseUnreadable(name, errno);
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  if (used > MaxInputBytes) RefuseTooLarge(name);
  bytes.resize(used);
  return bytes;
}

std::string ReadInputStream(std::istream& in, const std::string& label) {
  std::string bytes;
  char chunk[64 << 10];
  while (bytes.size() <= MaxInputBytes && in.read(chunk, sizeof chunk).gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (bytes.size() > MaxInputBytes) RefuseTooLarge(label);
  if (in.bad()) throw ConvertError("cannot read " + label);
  return bytes;
}

}  // namespace quorvin
