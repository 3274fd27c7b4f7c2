#include "platform/backend.h"

namespace quorvin {

namespace {
// The backend the platform operations talk to.
Backend* current_backend = nullptr;
}  // namespace

Backend* CurrentBackend() {
  return current_backend;
}

void SetBackend(Backend* backend) {
  current_backend = backend;
}

}  // namespace quorvin
