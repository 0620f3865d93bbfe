// The start-up animation's cost, against a bare layered window that pushes
// one prepared bitmap at the same frame rate, measured in the same run:
//  - CPU share of the replay (after the first pass has cached every frame);
//  - time from the window's creation to the first frame on screen.
//  - peak memory of a player process over a long animation (200 frames of
//    1000 x 800) and over hostile pictures (a 16000 x 16000 canvas declared by
//    a small file, a 300 MB file), each against a 2-frame picture of the same
//    size played as long.
// Prints figures and ratios; never fails on speed.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_util.h"
#include "launcher/animation/animation.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/webp_builder.h"

namespace {

// The replay picture's side in pixels; the bare window is the same size, so both push bitmaps of
// equal size.
constexpr int kSide = 500;
// Ten frames of 40 ms make a 400 ms loop, so the 1000 ms warm-up lets the player pass through it
// more than twice before CPU is sampled.
constexpr int kFrames = 10;
constexpr int kFrameMs = 40;  // 25 frames per second
constexpr DWORD kWarmMs = 1000;
// CPU is sampled over 4000 ms. The share is CPU ms divided by wall ms, so 40 ms of CPU gives 0.01,
// printed as 1 %.
constexpr DWORD kMeasureMs = 4000;
// Each round runs both windows, and an odd count gives Median a single middle value.
constexpr int kRounds = 3;

double Now() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  // Milliseconds from the performance counter; the frequency is read on every call.
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Kernel plus user time of the whole process, so the sampler thread counts too.
double CpuMs() {
  FILETIME creation, exit, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  const auto ms = [](const FILETIME& t) {
    // FILETIME counts 100 ns units, and 10000 of them make a millisecond.
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           10000.0;
  };
  return ms(kernel) + ms(user);
}

struct Sample {
  double cpu_share;       // of one core, during the replay
  double first_frame_ms;  // window creation to first frame pushed
};

// Samples the CPU time over the measured span, then ends the loop with |stop|.
double MeasureReplay(const std::function<void()>& stop) {
  // This runs on its own thread while the message loop spins on the caller's thread; |stop| is
  // called only after the sample, so the loop keeps running for the whole span.
  Sleep(kWarmMs);
  const double cpu0 = CpuMs(), t0 = Now();
  Sleep(kMeasureMs);
  const double share = (CpuMs() - cpu0) / (Now() - t0);
  stop();
  return share;
}

Sample RunPlayer(const corvane::FilePath& folder, HANDLE event) {
  // The event is manual-reset; clearing it keeps the previous round's stop signal from ending this
  // round at once.
  ResetEvent(event);
  corvane::Animation animation;
  // Any failing step prints the player's error and returns a zero sample, which still goes into
  // the medians.
  if (!animation.Init(folder) || !animation.CreateAnimationWindow() ||
      !animation.WatchClient(nullptr)) {
    std::fprintf(stderr, "player failed: %s\n", animation.error().c_str());
    return {0, 0};
  }
  double share = 0;
  // The sampler writes |share| and RunPlayer reads it only after join.
  std::thread sampler([&] { share = MeasureReplay([event] { SetEvent(event); }); });
  animation.RunMessageLoop();
  sampler.join();
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  // Both marks are performance-counter ticks, converted with the same frequency; 2,000,000 ticks
  // at 10 MHz are 200 ms.
  const double first = 1000.0 *
                       static_cast<double>(animation.first_frame_ticks() -
                                           animation.window_created_ticks()) /
                       static_cast<double>(frequency.QuadPart);
  animation.Finish();
  return {share, first};
}

// The baseline: the least a layered splash can do per frame.
struct Bare {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  double created = 0, first = 0;
};
// A global, because BareProc, a plain window procedure, has no other way to reach the bitmap; it
// is set only while RunBare runs.
Bare* g_bare = nullptr;

// Every timer tick pushes the same unchanged bitmap with no decoding or drawing, which is the
// floor the player is measured against.
void Push(HWND window) {
  HDC screen = GetDC(nullptr);
  // The bitmap is selected only for the push, and the previous object is restored afterwards.
  const HGDIOBJ old = SelectObject(g_bare->dc, g_bare->bitmap);
  POINT source = {0, 0};
  SIZE size = {kSide, kSide};
  // A constant alpha of 255, with per-pixel alpha taken from the bitmap.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(window, screen, nullptr, &size, g_bare->dc, &source, 0, &blend, ULW_ALPHA);
  SelectObject(g_bare->dc, old);
  ReleaseDC(nullptr, screen);
  // Only the first push sets |first|. RunBare makes that push before SetTimer, so the first-frame
  // time does not include a timer wait.
  if (g_bare->first == 0) g_bare->first = Now();
}

LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) Push(window);
  // The sampler posts WM_USER, which destroys the window; WM_DESTROY then posts WM_QUIT and ends
  // RunBare's loop.
  if (message == WM_USER) DestroyWindow(window);
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

Sample RunBare() {
  Bare bare;
  g_bare = &bare;
  BITMAPINFO info = {};
  // The negative height makes a top-down DIB of kSide x kSide pixels at 32 bits each.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSide, -kSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  bare.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Fills all 250,000 pixels (500 x 500) with one value.
  std::fill_n(static_cast<uint32_t*>(bits), kSide * kSide, 0x80324B64u);
  bare.dc = CreateCompatibleDC(nullptr);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &BareProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"BareLayeredSplash";
  // The class is registered each round and unregistered at the end, so the next round can register
  // it again.
  RegisterClassExW(&window_class);
  // first_frame_ms for the bare window counts from this mark, taken just before the window is
  // created.
  bare.created = Now();
  HWND window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                L"BareLayeredSplash", L"", WS_POPUP, 0, 0, kSide, kSide, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(window, SW_SHOW);
  Push(window);
  SetTimer(window, 1, kFrameMs, nullptr);
  double share = 0;
  std::thread sampler(
      [&] { share = MeasureReplay([window] { PostMessageW(window, WM_USER, 0, 0); }); });
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  sampler.join();
  UnregisterClassW(L"BareLayeredSplash", GetModuleHandleW(nullptr));
  DeleteDC(bare.dc);
  DeleteObject(bare.bitmap);
  g_bare = nullptr;
  return {share, bare.first - bare.created};
}

// Sorts its own copy and returns the middle element: {5, 2, 9} sorts to {2, 5, 9} and gives 5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

constexpr int kMemoryWidth = 1000;
constexpr int kMemoryHeight = 800;
// Each child plays for 14 s. At 40 ms per frame the 200-frame picture loops every 8 s, so every
// one of its frames is shown at least once.
constexpr DWORD kMemoryPlayMs = 14000;

// The child: plays |folder| for |ms| and prints its peak working set.
int RunMemoryChild(const corvane::FilePath& folder, DWORD ms) {
  corvane::Animation animation;
  // A failed Init or window skips the play but still prints the peak and the error line.
  if (animation.Init(folder) && animation.CreateAnimationWindow()) {
    const HWND window = animation.window();
    std::thread stop([window, ms] {
      Sleep(ms);
      // Posting WM_CLOSE from this thread after |ms| ends the message loop.
      PostMessageW(window, WM_CLOSE, 0, 0);
    });
    animation.RunMessageLoop();
    stop.join();
  }
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  // PeakWorkingSetSize is the highest working set over the child's life, so memory that was freed
  // before exit still counts.
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  std::printf("peak %llu frames %zu error '%s'\n",
              static_cast<unsigned long long>(counters.PeakWorkingSetSize),
              animation.played_frames().size(), animation.error().c_str());
  animation.Finish();
  return 0;
}

// Runs this program as the memory child on |folder|; its peak in MB.
double ChildPeakMb(const corvane::FilePath& folder, std::string* line) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // Runs this same executable in child mode with a quoted path, the flag, a quoted folder and the
  // milliseconds: the four arguments that wmain checks.
  std::wstring command = L"\"" + std::wstring(self) + L"\" --memory-child \"" + folder.value() +
                         L"\" " + std::to_wstring(kMemoryPlayMs);
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  CreatePipe(&read, &write, &inherit, 0);
  // Only the write end is inherited; the read end stays with this process.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  // &command[0] is a writable buffer. Inheritance is on so that the child's stdout is the pipe.
  const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &info);
  // The parent's copy of the write end is closed, so ReadFile sees the end of the pipe once the
  // child's copy closes.
  CloseHandle(write);
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (started && ReadFile(read, buffer, sizeof(buffer), &got, nullptr) && got > 0)
    output.append(buffer, got);
  CloseHandle(read);
  if (started) {
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  // Without a "peak " line, because the child did not start or did not print, the result is 0 MB.
  const size_t at = output.find("peak ");
  if (at == std::string::npos) return 0;
  *line = output.substr(at, output.find('\n', at) - at);
  // Parses the digits after "peak "; 104857600 bytes give 100.0 MB.
  return static_cast<double>(std::stoull(output.substr(at + 5))) / (1024.0 * 1024.0);
}

// A picture folder; |padding| zero bytes follow the picture in its file,
// written in pieces so that this process never holds them.
corvane::FilePath WritePictureFolder(const corvane::FilePath& root, const wchar_t* name,
                                     const std::string& picture, size_t padding) {
  const corvane::FilePath folder = root.Append(name);
  corvane::CreateDirectory(folder);
  const corvane::FilePath file = folder.Append(L"animation.webp");
  corvane::WriteFile(file, picture);
  // The file is opened for appending only, so each write lands after the picture.
  if (padding) {
    HANDLE handle = CreateFileW(file.value().c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING,
                                0, nullptr);
    const std::string zeros(1024 * 1024, '\0');
    DWORD written = 0;
    // Writes 1 MiB at a time: 300 MiB take 300 writes, each of min(left, 1 MiB) bytes.
    for (size_t left = padding; left > 0; left -= std::min(left, zeros.size())) {
      WriteFile(handle, zeros.data(), static_cast<DWORD>(std::min(left, zeros.size())), &written,
                nullptr);
    }
    CloseHandle(handle);
  }
  // The config names the same 1000 x 800 window as the memory pictures.
  corvane::WriteFile(folder.Append(L"config.json"),
                     std::string(R"({"window_width":1000,"window_height":800})"));
  return folder;
}

std::string BuildMemoryPicture(int count) {
  std::vector<corvane::test::WebPFrame> frames;
  for (int i = 0; i < count; ++i) {
    frames.push_back(corvane::test::TestPatternFrame(
        kMemoryWidth, kMemoryHeight, 0x204060u + 0x010203u * static_cast<uint32_t>(i), kFrameMs));
  }
  return corvane::test::BuildAnimatedWebP(kMemoryWidth, kMemoryHeight, frames);
}

void MeasureMemory() {
  corvane::test::ScopedTempDir temp;
  const std::string two = BuildMemoryPicture(2);
  const struct {
    const wchar_t* name;
    int frames;  // 0: the 2-frame picture changed as below
    bool huge_canvas;
    size_t padding;
  } kPictures[] = {
      {L"two", 2, false, 0},
      {L"long", 200, false, 0},
      {L"canvas", 0, true, 0},
      {L"file", 0, false, 300u * 1024 * 1024},
  };
  std::printf("\npeak memory of a player process, %dx%d, played %lu ms:\n", kMemoryWidth,
              kMemoryHeight, kMemoryPlayMs);
  std::fflush(stdout);
  double baseline = 0;
  for (const auto& p : kPictures) {
    // Picks the 200-frame picture, the 2-frame picture with its declared canvas raised to 16000 x
    // 16000, or the plain 2-frame picture, which "file" pads.
    const std::string picture = p.frames == 200 ? BuildMemoryPicture(200)
                                : p.huge_canvas ? corvane::test::WithCanvasSize(two, 16000, 16000)
                                                : two;
    std::string line;
    const double peak =
        ChildPeakMb(WritePictureFolder(temp.path(), p.name, picture, p.padding), &line);
    // The first row, "two", sets the baseline. A 0 MB baseline is replaced by the next row's peak,
    // and the ratio prints 0 while the baseline is 0.
    if (baseline == 0) baseline = peak;
    std::printf("  %-7ls %7.1f MB  (+%.1f MB, ratio %.2f to the 2-frame picture)  %s\n", p.name,
                peak, peak - baseline, baseline > 0 ? peak / baseline : 0.0, line.c_str());
    std::fflush(stdout);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Child mode needs exactly a folder and a millisecond count after the flag; otherwise the full
  // bench runs.
  if (argc == 4 && std::wstring(argv[1]) == L"--memory-child")
    return RunMemoryChild(corvane::FilePath(argv[2]), static_cast<DWORD>(std::stoul(argv[3])));
  corvane::test::ScopedTempDir temp;
  const corvane::FilePath folder = temp.path().Append(L"startup_animation");
  corvane::CreateDirectory(folder);
  std::vector<corvane::test::WebPFrame> frames;
  for (int i = 0; i < kFrames; ++i) {
    frames.push_back(corvane::test::TestPatternFrame(
        kSide, kSide, 0x204060u + 0x0A0A0Au * static_cast<uint32_t>(i), kFrameMs));
  }
  corvane::WriteFile(folder.Append(L"animation.webp"),
                     corvane::test::BuildAnimatedWebP(kSide, kSide, frames));
  corvane::WriteFile(folder.Append(L"config.json"),
                     std::string(R"({"window_width":500,"window_height":500})"));
  // A manual-reset event, initially unset, under kAnimationEventName; RunPlayer clears it before
  // each replay, and the sampler sets it to end the replay.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, corvane::kAnimationEventName);

  std::vector<double> player_cpu, bare_cpu, player_first, bare_first;
  // Each round runs the bare window and then the player, so drift over the run affects both in
  // turn.
  for (int round = 0; round < kRounds; ++round) {
    const Sample bare = RunBare();
    const Sample player = RunPlayer(folder, event);
    bare_cpu.push_back(bare.cpu_share);
    bare_first.push_back(bare.first_frame_ms);
    player_cpu.push_back(player.cpu_share);
    player_first.push_back(player.first_frame_ms);
    std::printf("round %d: replay CPU player %.1f %% bare %.1f %%; first frame player %.1f ms "
                "bare %.1f ms\n",
                round + 1, 100 * player.cpu_share, 100 * bare.cpu_share, player.first_frame_ms,
                bare.first_frame_ms);
  }
  const double pc = Median(player_cpu), bc = Median(bare_cpu);
  const double pf = Median(player_first), bf = Median(bare_first);
  std::printf("\n%dx%d, %d frames at %d ms, medians of %d interleaved rounds\n", kSide, kSide,
              kFrames, kFrameMs, kRounds);
  std::printf("replay CPU: player %.1f %% of a core, bare window %.1f %% (ratio %.2f; goal <= 5 %%)\n",
              100 * pc, 100 * bc, bc > 0 ? pc / bc : 0.0);
  std::printf("first frame: player %.1f ms after window creation, bare window %.1f ms (ratio "
              "%.2f; goal <= one frame, %d ms)\n",
              pf, bf, bf > 0 ? pf / bf : 0.0, kFrameMs);
  CloseHandle(event);
  // The memory runs come after the timing rounds and happen in child processes, so their peaks do
  // not include this process's own memory.
  MeasureMemory();
  return 0;
}
