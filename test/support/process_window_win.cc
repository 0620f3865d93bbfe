#include "test/support/process_window.h"

namespace corvane {
namespace test {

HWND FindProcessWindow(const wchar_t* class_name, DWORD pid) {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, class_name, nullptr)) != nullptr) {
    DWORD owner = 0;
    if (GetWindowThreadProcessId(window, &owner) && owner == pid) return window;
  }
  return nullptr;
}

}  // namespace test
}  // namespace corvane
