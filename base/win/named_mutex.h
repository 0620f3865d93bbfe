// A named mutex as a marker that some process runs: the launcher's instance
// lock and the installer's mutex.

#ifndef BASE_WIN_NAMED_MUTEX_H_
#define BASE_WIN_NAMED_MUTEX_H_

#include <string>

#include "base/win/scoped_handle.h"

namespace corvane {
namespace win {

enum class NamedMutexState {
  // This call made it: nobody else holds the name. |handle| owns it.
  kCreated,
  // Somebody holds it: it already existed, or a mutex of the name exists and
  // refuses this process (access denied: made elevated or by another user).
  kExists,
  // No mutex of the name can be made or found: another kind of object took
  // the name (anyone can make an event or a section of it), the name lies
  // where this process may not create, or resources ran out. Nothing is held.
  kUnavailable,
};

// CreateMutexW of |name|, not owned, default security; a refusal counts as
// held only when OpenMutexW confirms a mutex of that name. Only for kCreated
// is |handle| set; every other handle is closed. For kUnavailable the last
// error is CreateMutexW's.
NamedMutexState CreateNamedMutex(const std::wstring& name, ScopedHandle* handle);

}  // namespace win
}  // namespace corvane

#endif  // BASE_WIN_NAMED_MUTEX_H_
