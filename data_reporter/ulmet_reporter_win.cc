// WinHTTP transport of the event reporter and the Windows version text.

#include <windows.h>
#include <winhttp.h>

#include <process.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "base/hook_slot.h"
#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "data_reporter/ulmet_reporter.h"

#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3 0x00002000
#endif

namespace corvane {

namespace {

constexpr wchar_t kAgent[] = L"WinHTTP/1.0";
constexpr wchar_t kContentTypeHeader[] = L"Content-Type:application/json";
constexpr int kTimeoutMs = 5000;
// Of a report's allowance, kept for the cut: half of it for the thread to
// end once its handles are closed, half as margin.
constexpr DWORD kCutReserveMs = 500;

// SSL 3.0, TLS 1.0 and TLS 1.1 are broken; only TLS 1.2 and 1.3 are offered.
// Systems that do not know the TLS 1.3 flag reject the option; they get TLS
// 1.2 alone.
constexpr DWORD kSecureProtocols =
    WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
constexpr DWORD kSecureProtocolsFallback = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;

std::string LastErrorText(const char* format) {
  return FormatReportError(format, static_cast<int32_t>(GetLastError()));
}

HookSlot<SecureProtocolsHook>& ProtocolsHook() {
  static HookSlot<SecureProtocolsHook> slot;
  return slot;
}

bool TrySetSecureProtocols(HINTERNET session, DWORD protocols, const SecureProtocolsHook& hook) {
  if (hook && !hook(protocols)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof(protocols)) != FALSE;
}

// The exchange's steps, each with the text it fails with.
enum Step {
  kOpen,
  kSetOption,
  kConnect,
  kOpenRequest,
  kAddHeaders,
  kSend,
  kReceive,
  kQuery,
  kRead
};
constexpr const char* kStepErrors[] = {
    "WinHttpOpen error: %d ",
    "WinHttpSetOption for session error: %d ",
    "WinHttpConnect error: %d ",
    "WinHttpOpenRequest error: %d",
    "WinHttpAddRequestHeaders error: %d ",
    "WinHttpSendRequest error: %d",
    "WinHttpReceiveResponse error: %d ",
    "WinHttpQueryDataAvailable error: %d ",
    "WinHttpReadData error: %d",
};

// One exchange, run on a thread of its own: under Wine a silent host holds
// WinHTTP without limit, whatever the timeouts say. The caller waits until
// the deadline, then closes the handles (which ends pending operations where
// WinHTTP honours that) and leaves. The caller and the thread each hold a
// reference, so a thread that stays stuck touches nothing freed; the process
// ends it on exit.
struct ExchangeState {
  // Fixed before the thread starts.
  std::wstring server;
  uint16_t port = 0;
  std::string body;
  SecureProtocolsHook protocols_hook;

  std::mutex lock;
  // Guarded by |lock|. Whoever closes a handle clears it.
  HINTERNET handles[3] = {};  // session, connection, request
  Step step = kOpen;
  bool cut = false;   // the caller gave up
  bool done = false;  // |exchange| holds the outcome
  UlmetReporter::Exchange exchange;

  // Notes |next| as under way; false once the caller has given up.
  bool Enter(Step next) {
    std::lock_guard<std::mutex> hold(lock);
    step = next;
    return !cut;
  }
  // Keeps an opened handle in |slot|; false (and closed) once cut.
  bool Keep(int slot, HINTERNET handle) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (!cut) {
        handles[slot] = handle;
        return true;
      }
    }
    WinHttpCloseHandle(handle);
    return false;
  }
  // Closes what is open, request first.
  void CloseHandles() {
    HINTERNET taken[3];
    {
      std::lock_guard<std::mutex> hold(lock);
      for (int i = 0; i < 3; ++i) {
        taken[i] = handles[i];
        handles[i] = nullptr;
      }
    }
    for (int i = 2; i >= 0; --i) {
      if (taken[i]) WinHttpCloseHandle(taken[i]);
    }
  }
  // The caller's deadline: true when the exchange was still under way.
  bool Cut() {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (done) return false;
      cut = true;
    }
    CloseHandles();
    return true;
  }
};

void Fail(Step step, UlmetReporter::Exchange* exchange) {
  exchange->error = LastErrorText(kStepErrors[step]);
}

void RunExchange(ExchangeState& state, UlmetReporter::Exchange* exchange) {
  if (!state.Enter(kOpen)) return;
  const HINTERNET session = WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session) return Fail(kOpen, exchange);
  if (!state.Keep(0, session) || !state.Enter(kSetOption)) return;
  if (!TrySetSecureProtocols(session, kSecureProtocols, state.protocols_hook) &&
      !TrySetSecureProtocols(session, kSecureProtocolsFallback, state.protocols_hook)) {
    return Fail(kSetOption, exchange);
  }
  if (!state.Enter(kConnect)) return;
  const HINTERNET connection = WinHttpConnect(session, state.server.c_str(), state.port, 0);
  if (!connection) return Fail(kConnect, exchange);
  if (!state.Keep(1, connection) || !state.Enter(kOpenRequest)) return;
  const HINTERNET request =
      WinHttpOpenRequest(connection, L"POST", L"/v1/json", nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  if (!request) return Fail(kOpenRequest, exchange);
  if (!state.Keep(2, request) || !state.Enter(kAddHeaders)) return;
  WinHttpSetTimeouts(request, kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs);
  if (!WinHttpAddRequestHeaders(request, kContentTypeHeader, static_cast<DWORD>(-1),
                                WINHTTP_ADDREQ_FLAG_ADD)) {
    return Fail(kAddHeaders, exchange);
  }
  const DWORD length = static_cast<DWORD>(state.body.size());
  if (!state.Enter(kSend)) return;
  if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, &state.body[0], length, length,
                          0)) {
    return Fail(kSend, exchange);
  }
  if (!state.Enter(kReceive)) return;
  if (!WinHttpReceiveResponse(request, nullptr)) return Fail(kReceive, exchange);
  // Counted as read, NULs included: an answer of zeros must end too.
  size_t read_total = 0;
  while (read_total < kMaxAnswerBytes) {
    DWORD available = 0;
    if (!state.Enter(kQuery)) return;
    if (!WinHttpQueryDataAvailable(request, &available)) return Fail(kQuery, exchange);
    if (available == 0) break;
    const DWORD wanted =
        static_cast<DWORD>(std::min<size_t>(available, kMaxAnswerBytes - read_total));
    std::unique_ptr<char[]> chunk(new (std::nothrow) char[wanted + 1]());
    if (!chunk) {
      // Judged on what arrived so far.
      exchange->error = "Out of memory";
      break;
    }
    DWORD read = 0;
    if (!state.Enter(kRead)) return;
    if (!WinHttpReadData(request, chunk.get(), wanted, &read)) return Fail(kRead, exchange);
    if (read == 0) break;
    read_total += read;
    exchange->response.append(chunk.get(), strnlen(chunk.get(), read));
  }
  exchange->delivered = true;
}

unsigned __stdcall ExchangeMain(void* param) {
  std::unique_ptr<std::shared_ptr<ExchangeState>> held(
      static_cast<std::shared_ptr<ExchangeState>*>(param));
  ExchangeState& state = **held;
  UlmetReporter::Exchange exchange;
  try {
    RunExchange(state, &exchange);
  } catch (...) {
    exchange = UlmetReporter::Exchange();
    exchange.error = "Out of memory";
  }
  state.CloseHandles();
  std::lock_guard<std::mutex> hold(state.lock);
  state.exchange = std::move(exchange);
  state.done = true;
  return 0;
}

}  // namespace

UlmetReporter::Exchange UlmetReporter::Send(const std::string& body, int64_t allowance_ms) const {
  LOG(INFO) << "Request data: " << body;
  auto state = std::make_shared<ExchangeState>();
  state->server = server_;
  state->port = port_;
  state->body = body;
  state->protocols_hook = ProtocolsHook().Get();

  auto* held = new std::shared_ptr<ExchangeState>(state);
  win::ScopedHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ExchangeMain, held, 0, nullptr)));
  if (!thread.IsValid()) {
    delete held;
    // Without its own thread the exchange would have no bound: not sent.
    Exchange exchange;
    exchange.error = LastErrorText(kStepErrors[kOpen]);
    return exchange;
  }
  // Most of the allowance for the exchange, the rest for its thread to end
  // once the handles are closed.
  const DWORD allowance = static_cast<DWORD>(allowance_ms);
  const DWORD reserve = std::min<DWORD>(kCutReserveMs, allowance / 2);
  const DWORD grace = reserve / 2;
  if (WaitForSingleObject(thread.Get(), allowance - reserve) != WAIT_OBJECT_0 && state->Cut()) {
    WaitForSingleObject(thread.Get(), grace);
    std::lock_guard<std::mutex> hold(state->lock);
    Exchange exchange;
    exchange.error = FormatReportError(kStepErrors[state->step], kReportCutError);
    return exchange;
  }
  // Done, or done just before the cut: the thread has stored its outcome.
  WaitForSingleObject(thread.Get(), grace);
  std::lock_guard<std::mutex> hold(state->lock);
  return std::move(state->exchange);
}

void SetSecureProtocolsHookForTesting(SecureProtocolsHook hook) {
  ProtocolsHook().Set(std::move(hook));
}

std::string GetOsVersionText() {
  // RtlGetVersion tells the truth where GetVersionEx answers by manifest.
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto rtl_get_version =
      ntdll ? reinterpret_cast<RtlGetVersionFunction>(GetProcAddress(ntdll, "RtlGetVersion"))
            : nullptr;
  if (!rtl_get_version || rtl_get_version(&info) != 0) {
    info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return std::string();
  }
  return FormatOsVersion(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
                         info.wServicePackMajor, info.wServicePackMinor);
}

}  // namespace corvane
