// Windows of one process by their class. Tests share one desktop with the
// other test binaries CTest runs beside them, so a window found by its class
// alone may be another process's.

#ifndef TEST_SUPPORT_PROCESS_WINDOW_H_
#define TEST_SUPPORT_PROCESS_WINDOW_H_

#include <windows.h>

namespace corvane {
namespace test {

// The first top-level window of `class_name` that `pid` owns, or null.
HWND FindProcessWindow(const wchar_t* class_name, DWORD pid);

}  // namespace test
}  // namespace corvane

#endif  // TEST_SUPPORT_PROCESS_WINDOW_H_
