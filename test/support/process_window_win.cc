#include "test/support/process_window.h"

#include <cwchar>

namespace corvane {
namespace test {
namespace {

struct Search {
  const wchar_t* class_name;
  DWORD pid;
  HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  Search* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  wchar_t name[64] = {};
  if (!GetWindowThreadProcessId(window, &owner) || owner != search->pid) return TRUE;
  if (!GetClassNameW(window, name, 64) || wcscmp(name, search->class_name) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// From one snapshot of the top-level windows: walking them one FindWindowExW
// at a time stops early when the window last seen goes away meanwhile.
HWND FindProcessWindow(const wchar_t* class_name, DWORD pid) {
  Search search = {class_name, pid, nullptr};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace test
}  // namespace corvane
