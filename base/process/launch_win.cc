/*
 * Starts programs on Windows, either directly through CreateProcessW or elevated through the
 * shell's "runas" verb, after asking the installed admission whether the program may start. Both
 * launch paths copy the command line, let AdmitLaunch put in the path the admission returns, and
 * keep the FileHold alive in a local until the start call has returned; they then pass the process
 * handle to WaitIfAsked. Three hook slots hold the admission and the two test seams, and each
 * caller copies its hook into a local before using it. IsCurrentProcessElevated reads the process
 * token, or the query hook, and logs the system text of the last error when the token cannot be
 * opened.
 */
#include <windows.h>
#include <shellapi.h>

#include <utility>
#include <vector>

#include "base/hook_slot.h"
#include "base/logging.h"
#include "base/process/launch.h"
#include "base/strings/string_printf.h"
#include "base/win/scoped_handle.h"

namespace corvane {

namespace {

// A function-local static is built on first use, so a Set made from another file's static
// initialiser still finds a constructed slot.
HookSlot<LaunchAdmission>& Admission() {
  static HookSlot<LaunchAdmission> slot;
  return slot;
}

HookSlot<ElevatedLaunchHook>& ElevatedHook() {
  static HookSlot<ElevatedLaunchHook> slot;
  return slot;
}

HookSlot<ElevationQueryHook>& QueryHook() {
  static HookSlot<ElevationQueryHook> slot;
  return slot;
}

// The system's text for |code|, or the text saying that there is none.
std::string SystemErrorText(DWORD code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates |buffer|, which is freed with
  // LocalFree below; the argument is then the address of the pointer, hence the cast of &buffer.
  char* buffer = nullptr;
  DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text;
  if (length && buffer) {
    text.assign(buffer, length);
    // System texts end in a line break, and trailing CR, LF and spaces are cut so the code can
    // follow on the same line; for code 5 an English system gives "Access is denied. (0x5)".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.pop_back();
    text += StringPrintf(" (0x%lX)", static_cast<unsigned long>(code));
  } else {
    // The lookup's own failure code is read here and printed first; the code that was asked about
    // comes second.
    DWORD lookup_error = ::GetLastError();
    text = StringPrintf("Error (0x%lX) while retrieving error. (0x%lX)",
                        static_cast<unsigned long>(lookup_error), static_cast<unsigned long>(code));
  }
  if (buffer) ::LocalFree(buffer);
  return text;
}

// A null handle skips the wait and is still wrapped in the returned Process.
Process WaitIfAsked(HANDLE handle, bool wait) {
  if (handle && wait) ::WaitForSingleObject(handle, INFINITE);
  return Process(handle);
}

}  // namespace

Process LaunchProcess(const CommandLine& cmdline, const LaunchOptions& options) {
  if (options.elevated) return LaunchElevatedProcess(cmdline, options);
  // The command line is copied because AdmitLaunch may replace the program path. |hold| lives
  // until return, past CreateProcessW, so the checked file cannot change before it starts.
  CommandLine admitted = cmdline;
  FileHold hold;
  // A refusal returns an invalid Process; the admission has already set the last error.
  if (!AdmitLaunch(&admitted, false, &hold)) return Process();

  STARTUPINFOW startup_info = {};
  startup_info.cb = sizeof(startup_info);
  startup_info.dwFlags = STARTF_USESHOWWINDOW;
  startup_info.wShowWindow = options.start_hidden ? SW_HIDE : SW_SHOWNORMAL;
  if (options.feedback_cursor_off) startup_info.dwFlags |= STARTF_FORCEOFFFEEDBACK;

  // CreateProcessW may write into the command-line buffer.
  std::wstring text = admitted.GetCommandLineString();
  // This is a writable copy with its terminator, because CreateProcessW may modify lpCommandLine.
  std::vector<wchar_t> buffer(text.begin(), text.end());
  buffer.push_back(L'\0');
  // A null directory makes the child inherit this process's current directory.
  const wchar_t* directory =
      options.current_directory.empty() ? nullptr : options.current_directory.value().c_str();

  PROCESS_INFORMATION info = {};
  // The application name is null, so the program is the first token of the command line.
  // bInheritHandles FALSE and a null environment give the child none of this process's handles and
  // its inherited environment.
  if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, directory,
                        &startup_info, &info)) {
    return Process();
  }
  ::CloseHandle(info.hThread);
  return WaitIfAsked(info.hProcess, options.wait);
}

Process LaunchElevatedProcess(const CommandLine& cmdline, const LaunchOptions& options) {
  // Held from the check until the prompt has started it.
  CommandLine admitted = cmdline;
  FileHold hold;
  // Passing true tells the admission that this start runs the program elevated.
  if (!AdmitLaunch(&admitted, true, &hold)) return Process();
  std::wstring file = admitted.GetProgram().value();
  std::wstring parameters = admitted.GetArgumentsString();
  int show = options.start_hidden ? SW_HIDE : SW_SHOWNORMAL;

  // When the test hook is set it replaces ShellExecuteExW entirely; a null answer is a failure
  // whose last error the hook has set.
  const ElevatedLaunchHook hook = ElevatedHook().Get();
  if (hook) {
    HANDLE handle = hook(file, parameters, show);
    if (!handle) return Process();
    return WaitIfAsked(handle, options.wait);
  }

  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // The consent prompt still shows; a failure's box would hold the run until
  // somebody closes it, and the caller records the failure anyway.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  // The active window, which may be null, owns the consent prompt.
  info.hwnd = ::GetActiveWindow();
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = nullptr;
  info.nShow = show;
  // SEE_MASK_NOCLOSEPROCESS leaves the new process's handle in info.hProcess. It can be null when
  // the shell starts no new process, and WaitIfAsked then skips the wait.
  if (!::ShellExecuteExW(&info)) return Process();
  return WaitIfAsked(info.hProcess, options.wait);
}

void SetLaunchAdmission(LaunchAdmission admission) {
  Admission().Set(std::move(admission));
}

bool AdmitLaunch(CommandLine* cmdline, bool elevated, FileHold* hold) {
  const LaunchAdmission admission = Admission().Get();
  if (!admission) return true;
  FilePath start_as;
  if (!admission(cmdline->GetProgram(), elevated, hold, &start_as)) return false;
  // An empty |start_as| keeps the program as given; otherwise the path the admission checked
  // replaces it.
  if (!start_as.empty()) cmdline->SetProgram(start_as);
  return true;
}

bool IsCurrentProcessElevated() {
  const ElevationQueryHook hook = QueryHook().Get();
  bool elevated = false;
  bool opened;
  if (hook) {
    // The hook's false stands for an unopened token, and GetLastError then holds whatever the hook
    // set.
    opened = hook(&elevated);
  } else {
    HANDLE token = nullptr;
    opened = ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) != 0;
    // The token is owned here so that it is closed on every path, including a failed query.
    win::ScopedHandle owned_token(token);
    if (opened) {
      TOKEN_ELEVATION elevation = {};
      DWORD size = 0;
      // A failed GetTokenInformation leaves |elevated| false without a log line; only a token that
      // cannot be opened is logged.
      if (::GetTokenInformation(owned_token.Get(), TokenElevation, &elevation, sizeof(elevation),
                                &size)) {
        elevated = elevation.TokenIsElevated != 0;
      }
    }
  }
  if (!opened) {
    // The error code is read before the LOG statement runs.
    DWORD error = ::GetLastError();
    LOG(ERROR) << "AccessToken::FromCurrentProcess() failed: " << SystemErrorText(error);
    return false;
  }
  return elevated;
}

void SetElevatedLaunchHookForTesting(ElevatedLaunchHook hook) {
  ElevatedHook().Set(std::move(hook));
}

void SetElevationQueryHookForTesting(ElevationQueryHook hook) {
  QueryHook().Set(std::move(hook));
}

}  // namespace corvane
