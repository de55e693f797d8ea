// Named process-wide mutex: the single-instance guard.
//
// A named mutex is an exclusive, non-blocking lock on a lock file named after the
// mutex in the user's runtime directory ($XDG_RUNTIME_DIR, or a private
// per-user directory under /tmp when that is unset). The lock belongs to the open
// file, so it is released when the handle is closed or the process ends, however
// it ends.
#pragma once
#include <string>

namespace win {

constexpr unsigned long ERROR_SUCCESS_ = 0;
constexpr unsigned long ERROR_ALREADY_EXISTS_ = 183;
constexpr unsigned long ERROR_ACCESS_DENIED_ = 5;

struct NamedMutex;
using MutexHandle = NamedMutex*;

// Creates (or opens) the named mutex, not initially owned in the caller's sense.
// Returns null when it cannot be created at all. When another process already holds
// it, a handle is still returned and MutexLastError() reports ERROR_ALREADY_EXISTS_,
// as the caller expects; that handle owns nothing and must simply be closed.
MutexHandle CreateNamedMutex(const char* name);
unsigned long MutexLastError();
void CloseMutex(MutexHandle handle);

// The directory that holds the lock files (created with mode 0700 when missing).
// Empty when no safe directory can be found.
std::string LockDirectory();

}  // namespace win
