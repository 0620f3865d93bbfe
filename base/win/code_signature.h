// Who signed a program file, asked of the system's trust check without any
// user interface.

#ifndef BASE_WIN_CODE_SIGNATURE_H_
#define BASE_WIN_CODE_SIGNATURE_H_

#include <cstdint>
#include <string>

#include "base/files/file_path.h"

namespace corvane {

enum class SignatureStatus {
  kValid,       // a trusted signature over unchanged contents
  kUnsigned,    // no signature at all
  kDamaged,     // signed, but the contents changed since
  kNotTrusted,  // any other refusal of the trust check
};

struct FileSignature {
  SignatureStatus status = SignatureStatus::kNotTrusted;
  // The trust check's answer (an HRESULT; 0 for a valid signature).
  uint32_t result = 0;
  // The signer's simple display name; empty without a readable signer.
  std::wstring signer;
};

// WinVerifyTrust (generic verify, no UI, no revocation) of |path|, read
// through |file| (an open handle to it, so that the bytes checked are the ones
// held) when that is not null; the signer is taken from the same
// verification. First from the machine's stores and caches only; a chain they
// cannot complete (untrusted root, missing intermediate) is checked once more
// allowing the system to fetch what it lacks, for at most a few seconds.
FileSignature CheckFileSignature(const FilePath& path, void* file);

// Whether the running executable's image names a signature at all: the
// certificate table entry of its mapped headers (the table itself is not
// mapped). Nothing checked, nothing read from its file.
bool OwnImageHasSignature();

}  // namespace corvane

#endif  // BASE_WIN_CODE_SIGNATURE_H_
