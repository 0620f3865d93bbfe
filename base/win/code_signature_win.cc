#include "base/win/code_signature.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <memory>

#include "base/logging.h"
#include "base/win/scoped_handle.h"

namespace corvane {

namespace {

// How long a chain that the machine's stores cannot complete may be fetched
// (an intermediate, a root the system adds on first use) before the cached
// answer stands.
constexpr DWORD kOnlineCheckBoundMs = 4000;

SignatureStatus StatusOf(LONG result) {
  switch (static_cast<uint32_t>(result)) {
    case 0:
      return SignatureStatus::kValid;
    case static_cast<uint32_t>(TRUST_E_NOSIGNATURE):
    case static_cast<uint32_t>(TRUST_E_SUBJECT_FORM_UNKNOWN):
    case static_cast<uint32_t>(TRUST_E_PROVIDER_UNKNOWN):
      return SignatureStatus::kUnsigned;
    case static_cast<uint32_t>(TRUST_E_BAD_DIGEST):
      return SignatureStatus::kDamaged;
    default:
      return SignatureStatus::kNotTrusted;
  }
}

// The first signer's name in the state of the verification that judged the
// file, so that verdict and name come from the same bytes.
std::wstring SignerName(HANDLE state) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
  CRYPT_PROVIDER_SGNR* signer =
      provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain[0].pCert) return {};
  wchar_t text[512] = {};
  if (CertGetNameStringW(signer->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr,
                         text, 512) <= 1) {
    return {};
  }
  return text;
}

// One WinVerifyTrust (generic verify, no UI, no revocation) of |path|, read
// through |file| when not null; its state is closed before returning.
FileSignature Verify(const wchar_t* path, HANDLE file, DWORD provider_flags) {
  WINTRUST_FILE_INFO file_info = {};
  file_info.cbStruct = sizeof(file_info);
  file_info.pcwszFilePath = path;
  file_info.hFile = file;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = provider_flags;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  FileSignature signature;
  signature.result = static_cast<uint32_t>(result);
  signature.status = StatusOf(result);
  if (signature.status != SignatureStatus::kUnsigned)
    signature.signer = SignerName(data.hWVTStateData);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return signature;
}

// A verification allowed to fetch over the network. It runs on a thread of
// its own so that the caller waits no longer than the bound; one that takes
// longer finishes unseen and frees what it used.
struct OnlineCheck {
  std::wstring path;
  win::ScopedHandle file;
  win::ScopedHandle done;
  FileSignature answer;
};

DWORD WINAPI OnlineCheckMain(void* parameter) {
  const std::unique_ptr<std::shared_ptr<OnlineCheck>> owner(
      static_cast<std::shared_ptr<OnlineCheck>*>(parameter));
  OnlineCheck& check = **owner;
  check.answer = Verify(check.path.c_str(), check.file.Get(), 0);
  SetEvent(check.done.Get());
  return 0;
}

bool VerifyOnline(const FilePath& path, HANDLE file, FileSignature* answer) {
  auto check = std::make_shared<OnlineCheck>();
  check->path = path.value();
  HANDLE duplicate = nullptr;
  if (file && !DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &duplicate, 0, FALSE,
                               DUPLICATE_SAME_ACCESS)) {
    return false;
  }
  check->file.Set(duplicate);
  check->done.Set(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!check->done.IsValid()) return false;
  auto* parameter = new std::shared_ptr<OnlineCheck>(check);
  const win::ScopedHandle thread(CreateThread(nullptr, 0, &OnlineCheckMain, parameter, 0, nullptr));
  if (!thread.IsValid()) {
    delete parameter;
    return false;
  }
  if (WaitForSingleObject(check->done.Get(), kOnlineCheckBoundMs) != WAIT_OBJECT_0) {
    LOG(WARNING) << "signature chain not fetched within " << kOnlineCheckBoundMs << " ms";
    return false;
  }
  *answer = check->answer;
  return true;
}

}  // namespace

FileSignature CheckFileSignature(const FilePath& path, void* file) {
  FileSignature signature =
      Verify(path.value().c_str(), static_cast<HANDLE>(file), WTD_CACHE_ONLY_URL_RETRIEVAL);
  // A chain the machine cannot complete from its stores: the system may
  // fetch the missing part, within the bound.
  if (signature.result == static_cast<uint32_t>(CERT_E_UNTRUSTEDROOT) ||
      signature.result == static_cast<uint32_t>(CERT_E_CHAINING)) {
    VerifyOnline(path, static_cast<HANDLE>(file), &signature);
  }
  return signature;
}

bool OwnImageHasSignature() {
  const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  if (!base) return false;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const IMAGE_DATA_DIRECTORY& security =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY];
  return security.VirtualAddress != 0 && security.Size != 0;
}

}  // namespace corvane
