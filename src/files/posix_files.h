// The host's files as the POSIX calls reach them (PosixFiles), with what
// each host adds: Linux's extended attributes and append-only directories
// natively (LinuxFiles, linux_files.cpp), and the browser's file system,
// which keeps neither (browser_files.cpp). CMake builds the one of the two
// that the build's own StandardFiles is.
//
// A test breaks a call by deriving from LinuxFiles, overriding that call,
// and putting its files in use with UseFiles (host_files.h).
#pragma once

#include <string>
#include <vector>

#include "files/host_files.h"

namespace quorvin {

// Every call of HostFiles but the extended attributes and the append-only
// flag, which POSIX does not know and each host answers for itself.
class PosixFiles : public HostFiles {
 public:
  HostResult<int> Open(int directory_fd, const std::string& name, int flags, mode_t mode) override;
  HostResult<int> Duplicate(int fd) override;
  int Close(int fd) override;
  int MakeBlocking(int fd) override;
  HostResult<std::size_t> Read(int fd, void* into, std::size_t bytes) override;
  HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) override;
  HostResult<off_t> Seek(int fd, off_t offset, int whence) override;
  int Truncate(int fd, off_t length) override;
  int Sync(int fd) override;
  HostResult<struct stat> Status(int fd) override;
  HostResult<struct stat> StatusAt(int directory_fd, const std::string& name, int flags) override;
  HostResult<std::size_t> ReadLink(const std::string& path, char* into, std::size_t size) override;
  HostResult<std::string> ResolvePath(const std::string& path) override;
  HostResult<std::vector<std::string>> ListDirectory(const std::string& path) override;
  int Rename(int from_directory_fd, const std::string& from, int to_directory_fd,
             const std::string& to) override;
  int Link(int from_directory_fd, const std::string& from, int to_directory_fd,
           const std::string& to) override;
  int Unlink(int directory_fd, const std::string& name) override;
  int ChangeOwner(int fd, uid_t owner, gid_t group) override;
  int ChangeMode(int fd, mode_t mode) override;
  int Lock(int fd, int operation) override;
  void Nap(unsigned ms) override;
};

// The native host: the POSIX calls, and Linux's extended attributes and
// append-only flag.
class LinuxFiles : public PosixFiles {
 public:
  HostResult<std::size_t> ListAttributes(int fd, char* into, std::size_t size) override;
  HostResult<std::size_t> GetAttribute(int fd, const std::string& name, void* into,
                                       std::size_t size) override;
  int SetAttribute(int fd, const std::string& name, const void* value, std::size_t size) override;
  int RemoveAttribute(int fd, const std::string& name) override;
  bool AppendOnly(int fd) override;
};

}  // namespace quorvin
