/*
 * Implements the scenario helpers on Win32: build-path conversion, filtering the collector's
 * request log, starting programs, and running one while watching its windows. RunProgram starts
 * the process through StartProgram, then waits on it in 50 ms slices until it ends or 120 s pass.
 * In each slice it pumps the caller's messages, samples the splash window's visibility, and
 * records and answers each new message box through Answer. HeldMutex owns one mutex handle and
 * closes it when destroyed.
 */
#include "test/scenario/scenario_support.h"

#include <windows.h>

#include <algorithm>

#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/time.h"
#include "launcher/animation/animation.h"
#include "test/support/process_window.h"
#include "test/support/refusing_mutex.h"
#include "utils/device_id.h"

namespace corvane {
namespace scenario {

namespace {

// Generous bound for one launcher run (lock retries, 3 s check, report).
constexpr DWORD kProgramRunLimitMs = 120000;
// Length of each wait slice in RunProgram, which is also how finely the splash times are sampled.
constexpr DWORD kPollMs = 50;

std::wstring WindowText(HWND window) {
  // A zeroed buffer yields an empty string when the call fails; longer titles are cut to 2047
  // characters.
  wchar_t buffer[2048] = {};
  GetWindowTextW(window, buffer, static_cast<int>(sizeof(buffer) / sizeof(buffer[0])));
  return buffer;
}

std::wstring ClassOf(HWND window) {
  wchar_t buffer[256] = {};
  GetClassNameW(window, buffer, 256);
  return buffer;
}

struct FindBoxState {
  DWORD pid = 0;
  HWND found = nullptr;
};

// Returning FALSE ends EnumWindows at the first visible window of the process with the standard
// dialog class, which message boxes use.
BOOL CALLBACK FindBoxProc(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<FindBoxState*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == state->pid && IsWindowVisible(window) && ClassOf(window) == L"#32770") {
    state->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectChildProc(HWND child, LPARAM param) {
  auto* seen = reinterpret_cast<DialogSeen*>(param);
  // Class names compare case-insensitively, so they are lowered first. Static texts are joined
  // with no separator, and buttons are kept in enumeration order, empty captions included.
  const std::wstring cls = ToLowerASCII(ClassOf(child));
  if (cls == L"button") {
    seen->buttons.push_back(WindowText(child));
  } else if (cls == L"static") {
    const std::wstring text = WindowText(child);
    if (!text.empty()) seen->text += text;
  }
  return TRUE;
}

HWND FindMessageBoxOf(DWORD pid) {
  FindBoxState state;
  state.pid = pid;
  EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

// kFail closes the box just as kClose does; the failure shows only through the DialogSeen entry
// that RunProgram records.
void Answer(HWND box, DialogAction action) {
  int id = 0;
  switch (action) {
    case DialogAction::kFail:
    case DialogAction::kClose: {
      // Sent, not posted: the launcher notices the close command in a hook
      // that only sees sent messages.
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(box, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &ignored);
      return;
    }
    case DialogAction::kPressOk:
      id = IDOK;
      break;
    case DialogAction::kPressRetry:
      id = IDRETRY;
      break;
    case DialogAction::kPressCancel:
      id = IDCANCEL;
      break;
  }
  HWND button = GetDlgItem(box, id);
  // Posted as the click notification from that button, so the box ends as if the user had pressed
  // it.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

FilePath FromBuildPath(const char* path) {
  std::wstring wide = UTF8ToWide(path);
  // Wine shows the host root as drive Z:, so "/tmp/x/a.exe" becomes "Z:/tmp/x/a.exe" and then
  // "Z:\tmp\x\a.exe"; relative paths only get their slashes turned.
  if (!wide.empty() && wide[0] == L'/') wide = L"Z:" + wide;
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return FilePath(wide);
}

std::vector<nlohmann::json> ReadCollectorRequests(const FilePath& collector_dir,
                                                  const std::string& token) {
  std::vector<nlohmann::json> found;
  std::string text;
  if (!ReadFileToString(collector_dir.Append(L"requests.jsonl"), &text)) return found;
  for (const std::string& line : SplitString(text, '\n')) {
    // A cheap prefilter on the raw line. Parsing with exceptions off yields a non-object on bad
    // JSON, which is skipped, and the token must also lie in the body itself.
    if (line.find(token) == std::string::npos) continue;
    nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    if (!record.is_object() || !record.contains("body") || !record["body"].is_string()) continue;
    if (record["body"].get<std::string>().find(token) == std::string::npos) continue;
    std::string bytes;
    if (record.contains("body_file") && record["body_file"].is_string()) {
      // An absent or unreadable body file leaves body_bytes empty.
      ReadFileToString(collector_dir.Append(UTF8ToWide(record["body_file"].get<std::string>())),
                       &bytes);
    }
    record["body_bytes"] = bytes;
    found.push_back(record);
  }
  return found;
}

void* StartProgram(const std::wstring& command_line, const FilePath& current_dir) {
  // CreateProcessW may write into its command-line buffer, so it gets a writable copy.
  std::wstring buffer = command_line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  const wchar_t* dir = current_dir.empty() ? nullptr : current_dir.value().c_str();
  if (!CreateProcessW(nullptr, &buffer[0], nullptr, nullptr, FALSE, 0, nullptr, dir, &startup,
                      &info))
    return nullptr;
  // Only the thread handle is closed; the caller owns the process handle.
  CloseHandle(info.hThread);
  return info.hProcess;
}

ProgramRun RunProgram(const std::wstring& command_line, const FilePath& current_dir,
                      DialogAction action) {
  ProgramRun run;
  HANDLE process = StartProgram(command_line, current_dir);
  if (!process) return run;
  const DWORD pid = GetProcessId(process);
  run.started = true;
  run.started_ms = Time::Now().ToMillisecondsSinceUnixEpoch();
  const ULONGLONG deadline = GetTickCount64() + kProgramRunLimitMs;
  HWND answered = nullptr;
  while (GetTickCount64() < deadline) {
    // WAIT_OBJECT_0 means the process ended. Any other result is either new input for this thread
    // or the 50 ms timeout.
    const DWORD wait = MsgWaitForMultipleObjects(1, &process, FALSE, kPollMs, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) {
      run.finished = true;
      break;
    }
    PumpPending();
    const HWND splash = test::FindProcessWindow(kAnimationWindowClass, pid);
    if (splash && IsWindowVisible(splash)) {
      run.splash_last_ms = Time::Now().ToMillisecondsSinceUnixEpoch();
      if (!run.splash_first_ms) run.splash_first_ms = run.splash_last_ms;
    }
    HWND box = FindMessageBoxOf(pid);
    // The answered handle keeps a box that is still closing from being recorded and answered
    // twice.
    if (!box || box == answered) continue;
    // Give the box's own set-up (button texts) time to finish.
    Sleep(300);
    DialogSeen seen;
    seen.caption = WindowText(box);
    EnumChildWindows(box, CollectChildProc, reinterpret_cast<LPARAM>(&seen));
    run.dialogs.push_back(seen);
    answered = box;
    Answer(box, action);
  }
  if (!run.finished) {
    // On timeout the process is ended with code 1, so exit_code reads 1 and finished stays false.
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  run.exit_code = code;
  CloseHandle(process);
  return run;
}

HeldMutex::HeldMutex(const std::wstring& name, bool refuse_others) {
  handle_ =
      refuse_others ? test::CreateRefusingMutex(name) : CreateMutexW(nullptr, FALSE, name.c_str());
}

HeldMutex::~HeldMutex() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

std::string DeviceIdText() {
  // One extra zeroed byte keeps the text NUL-terminated.
  char buffer[kDeviceIdLength + 1] = {};
  if (!GetDeviceId(buffer, sizeof(buffer))) return std::string();
  return buffer;
}

}  // namespace scenario
}  // namespace corvane
