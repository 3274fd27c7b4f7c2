// Permission cases need a user the file permissions apply to; the tests run
// as root, to whom they do not.
#pragma once

#include <filesystem>
#include <functional>

namespace quorvin {

// What a test needs made as root before the unprivileged user runs it, in the
// directory given (files of other owners, a shared sticky directory ...).
using RootPreparation = std::function<void(const std::filesystem::path& directory)>;

// Run at the start of a test body. As root: runs this one test again in a
// child process as the unprivileged user 65534 (through setpriv), checks that
// it ran and passed there, and returns true -- the caller then returns. As
// any other user: returns false, and the caller goes on with the body.
// Called at the end of a body instead, it runs the body as root and then as
// the unprivileged user.
//
// With `prepare`, root first makes a fresh directory that user 65534 can
// reach, runs `prepare` on it, and removes it after the rerun; the rerun
// finds it with PreparedDirectory().
bool RerunUnprivileged(const RootPreparation& prepare = {});

// In a rerun with a preparation: the directory root prepared. Empty otherwise.
std::filesystem::path PreparedDirectory();

}  // namespace quorvin
