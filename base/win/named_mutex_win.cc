#include "base/win/named_mutex.h"

#include <windows.h>

#include <utility>

namespace corvane {
namespace win {

NamedMutexState CreateNamedMutex(const std::wstring& name, ScopedHandle* handle) {
  // Twice at most: a holder that ends between the refusal and the look
  // leaves the name free, and that is a creation, not an unguarded run.
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 2; ++attempt) {
    ScopedHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    error = GetLastError();
    if (mutex.IsValid()) {
      if (error == ERROR_ALREADY_EXISTS) return NamedMutexState::kExists;
      *handle = std::move(mutex);
      return NamedMutexState::kCreated;
    }
    if (error != ERROR_ACCESS_DENIED) break;
    // Opened, or refused again: a mutex of the name is there.
    ScopedHandle existing(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    const DWORD open_error = GetLastError();
    if (existing.IsValid() || open_error == ERROR_ACCESS_DENIED) return NamedMutexState::kExists;
    if (open_error != ERROR_FILE_NOT_FOUND) break;
  }
  SetLastError(error);
  return NamedMutexState::kUnavailable;
}

}  // namespace win
}  // namespace corvane
