// Permission cases need a user the file permissions apply to; the tests run
// as root, to whom they do not.
#pragma once

namespace quorvin {

// Run at the start of a test body. As root: runs this one test again in a
// child process as the unprivileged user 65534 (through setpriv), checks that
// it ran and passed there, and returns true -- the caller then returns. As
// any other user: returns false, and the caller goes on with the body.
// Called at the end of a body instead, it runs the body as root and then as
// the unprivileged user.
bool RerunUnprivileged();

}  // namespace quorvin
