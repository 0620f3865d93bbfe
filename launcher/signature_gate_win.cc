#include "launcher/signature_gate.h"

#include <windows.h>

#include "base/files/file_hold.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/process/launch.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/code_signature.h"
#include "elevation_service/elevation_service_client.h"
#include "launcher/launch_result.h"
#include "launcher/launcher_constants.h"
#include "launcher/launcher_dir.h"
#include "launcher/local_product_dir.h"

namespace corvane {

namespace {

// A valid signature whose signer is on the list: an other signer's valid
// signature is as good as none.
constexpr DWORD kOtherSignerError = static_cast<DWORD>(TRUST_E_EXPLICIT_DISTRUST);

const std::vector<std::string>& ProductSigners() {
  LoadElevationServiceInfo();
  return GetElevationServiceInfo().signatures;
}

// On whenever the running image carries a signature, whether or not its own
// chain verifies here: a launcher whose signature broke, or whose file was
// renamed and replaced while it runs, must not start anything unchecked.
bool DecideGate() {
  if (!OwnImageHasSignature()) {
    LOG(INFO) << "signature gate off: the launcher is not signed";
    return false;
  }
  LOG(INFO) << "signature gate on: the launcher carries a signature";
  return true;
}

// Every program started with elevated rights lies below one of these: the
// install tree, the local product directory (the repairer), the temporary
// directory (the downloader copy).
std::vector<FilePath> StartRoots() {
  std::vector<FilePath> roots = {LauncherDir(), LocalProductDir(NumberToString(app_id()))};
  FilePath temp;
  if (GetTempDir(&temp)) roots.push_back(temp);
  return roots;
}

// The path to start the held |program| by: its final path, when that is the
// place |program| names below the closest root that holds it and no
// component on the way down from that root is a reparse point. The held
// file's directories cannot be renamed, so that path leads nowhere else until
// the start.
bool ConfinedStartPath(const FilePath& program, const FileHold& hold, FilePath* start,
                       std::string* reason) {
  FilePath base;
  FilePath base_final;
  FilePath below;
  for (const FilePath& root : StartRoots()) {
    FilePath root_final;
    if (root.empty() || !GetFinalPath(root, nullptr, &root_final)) continue;
    // The program may come by the root's final path already (a second look
    // at a path this gate gave out).
    for (const FilePath& named : {root, root_final}) {
      FilePath tail;
      if (named.AppendRelativePath(program, &tail) &&
          (below.empty() || tail.value().size() < below.value().size())) {
        base = named;
        base_final = root_final;
        below = tail;
      }
    }
  }
  if (below.empty()) {
    *reason = "outside the install tree";
    return false;
  }
  FilePath final_path;
  if (HasReparsePointBelow(base, program) || !GetFinalPath(program, hold.handle(), &final_path) ||
      !EqualsCaseInsensitiveASCII(base_final.Append(below).value(), final_path.value())) {
    *reason = "reached through a reparse point";
    return false;
  }
  *start = final_path;
  return true;
}

}  // namespace

bool SignatureGateOn() {
  static const bool on = DecideGate();
  return on;
}

bool CheckSignedProgram(const FilePath& program, const std::vector<std::string>& signatures,
                        FileHold* hold, std::string* reason) {
  // Read-only sharing: from here until the start nobody writes, renames or
  // deletes it, so the file started is the file checked.
  if (!hold->Hold(program)) {
    const DWORD error = GetLastError();
    *reason = "cannot be opened: " + std::to_string(error);
    SetLastError(error);
    return false;
  }
  const FileSignature signature = CheckFileSignature(program, hold->handle());
  const std::string signer = WideToUTF8(signature.signer);
  DWORD error = signature.result;
  switch (signature.status) {
    case SignatureStatus::kValid:
      if (IsAllowedSigner(signer, signatures)) return true;
      *reason = "signed by " + signer;
      error = kOtherSignerError;
      break;
    case SignatureStatus::kUnsigned:
      *reason = "unsigned";
      break;
    case SignatureStatus::kDamaged:
      *reason = "damaged";
      break;
    case SignatureStatus::kNotTrusted:
      *reason = "not trusted";
      break;
  }
  hold->Release();
  SetLastError(error);
  return false;
}

bool AdmitPrivilegedStart(const FilePath& program, bool elevated, FileHold* hold,
                          FilePath* start_as) {
  if (!elevated && !IsCurrentProcessElevated()) return true;
  if (!SignatureGateOn()) return true;
  std::string reason;
  if (CheckSignedProgram(program, ProductSigners(), hold, &reason)) {
    if (ConfinedStartPath(program, *hold, start_as, &reason)) return true;
    hold->Release();
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
  }
  const DWORD error = GetLastError();
  const std::string path = program.AsUTF8Unsafe();
  LOG(ERROR) << "refused to start with elevated rights: " << path << ", " << reason;
  GetLaunchResult().AppendNote("[not started elevated:", path, ",", reason, "]");
  SetLastError(error);
  return false;
}

}  // namespace corvane
