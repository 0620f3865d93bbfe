/*
 * Implements the file helpers with Win32 calls: opening with chosen share modes, reading and
 * writing whole files, recursive delete, directory creation, replacement, final-path lookup,
 * reparse-point checks, copy-and-hold and pre-reading. WriteFileDurably and CopyFileDurably flush
 * data to disk before returning, so a later ReplaceFileDurably renames only flushed bytes.
 * ReplaceFileDurably first gives the new file the old one's security and attributes through
 * CopyFileIdentity. State shared across calls is the pre-read test flag, the cached
 * PrefetchVirtualMemory pointer and the temp-name counter.
 */
#include <windows.h>

#include <atomic>
#include <limits>
#include <utility>
#include <vector>

#include "base/files/file_util.h"
#include "base/path_service.h"
#include "base/strings/string_number_conversions.h"
#include "base/win/scoped_handle.h"

namespace corvane {

namespace {

// Compared with `>=`, so CopyFile refuses a path of exactly 260 characters.
constexpr size_t kMaxCopyPathLength = 260;
// The largest 32-bit signed int. It caps ReadFileToString and lets WriteFile's size cast to int
// safely.
constexpr int64_t kMaxReadSize = 0x7FFFFFFF;

// Set only by SetPreReadWithoutPrefetchForTesting and read by PreReadFile on every call; it is
// atomic so either may run on any thread.
std::atomic<bool> g_preread_without_prefetch{false};

// Opens with write access, which FlushFileBuffers requires; a failed open returns false before any
// flush.
bool FlushExistingFile(const FilePath& path) {
  win::ScopedHandle file(::CreateFileW(path.value().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.IsValid() && ::FlushFileBuffers(file.Get());
}

// Covers both a missing file and a missing directory on its path.
bool IsNotFoundError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Joins the two 32-bit halves into the single 64-bit count Time takes.
Time TimeFromFileTime(const FILETIME& filetime) {
  return Time::FromFileTimeValue((static_cast<uint64_t>(filetime.dwHighDateTime) << 32) |
                                 filetime.dwLowDateTime);
}

// Makes no call when the bit is already clear, and keeps every other attribute.
bool ClearReadOnly(const std::wstring& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  return ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

// Deletes what |path| names; |attributes| are its current attributes.
// Recursion follows the directory tree, never a reparse point.
bool DeleteExisting(const std::wstring& path, DWORD attributes, bool recursive) {
  // The result is not checked; a failed clear surfaces as the delete or remove failing below.
  ClearReadOnly(path, attributes);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ::DeleteFileW(path.c_str()) != 0;
  // A junction or other reparse-point directory is removed itself but never entered, so what it
  // points to is left alone.
  if (recursive && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW data;
    std::wstring pattern = path;
    // "C:\d" and "C:\d\" both become "C:\d\" before the wildcard is added.
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern.push_back(L'\\');
    std::wstring prefix = pattern;
    pattern.push_back(L'*');
    bool ok = true;
    {
      win::ScopedFindFileHandle find(::FindFirstFileW(pattern.c_str(), &data));
      if (find.IsValid()) {
        do {
          std::wstring name = data.cFileName;
          // The "." and ".." entries are skipped; deleting through them would reach this directory
          // and its parent.
          if (name == L"." || name == L"..") continue;
          // A failed child does not stop the scan, so as much as possible goes; the failure is
          // reported after the loop.
          if (!DeleteExisting(prefix + name, data.dwFileAttributes, true)) ok = false;
        } while (::FindNextFileW(find.Get(), &data));
      }
    }
    if (!ok) return false;
  }
  return ::RemoveDirectoryW(path.c_str()) != 0;
}

bool ReadInChunks(HANDLE file, int64_t size) {
  std::vector<char> buffer(static_cast<size_t>(kPreReadChunkSize));
  int64_t done = 0;
  // With size 0 the loop runs until ReadFile reports zero bytes at end of file. Otherwise 2.5 MiB
  // reads 1, 1 and then 0.5 MiB.
  while (size == 0 || done < size) {
    int64_t want = kPreReadChunkSize;
    if (size != 0 && size - done < want) want = size - done;
    DWORD read = 0;
    if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(want), &read, nullptr)) return false;
    if (read == 0) break;
    done += read;
  }
  return true;
}

// The address and size pair that PrefetchVirtualMemory takes for each range.
struct MemoryRange {
  void* address;
  SIZE_T size;
};
using PrefetchVirtualMemoryFunction = BOOL(WINAPI*)(HANDLE, ULONG_PTR, MemoryRange*, ULONG);

PrefetchVirtualMemoryFunction GetPrefetchVirtualMemory() {
  // Looked up once, on first use; a function-local static is initialised once even with threads.
  // It is null when kernel32 lacks the export, and PreReadFile then reads in chunks.
  static PrefetchVirtualMemoryFunction function = [] {
    HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    return kernel32 ? reinterpret_cast<PrefetchVirtualMemoryFunction>(reinterpret_cast<void*>(
                          ::GetProcAddress(kernel32, "PrefetchVirtualMemory")))
                    : nullptr;
  }();
  return function;
}

// Gives |file| the owner, group and access list of |model| and those of
// |model_attributes| that describe the file rather than its state. The owner
// needs a privilege the caller may lack; the access list is what grants, so
// it goes on without the owner then.
bool CopyFileIdentity(const FilePath& model, const FilePath& file, DWORD model_attributes) {
  constexpr SECURITY_INFORMATION kIdentity =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  ::GetFileSecurityW(model.value().c_str(), kIdentity, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<BYTE> descriptor(size);
  if (!::GetFileSecurityW(model.value().c_str(), kIdentity, descriptor.data(), size, &size))
    return false;
  // The owner is tried first. If that fails, the group and access list are set without it.
  if (!::SetFileSecurityW(file.value().c_str(), kIdentity, descriptor.data()) &&
      !::SetFileSecurityW(file.value().c_str(), kIdentity & ~OWNER_SECURITY_INFORMATION,
                          descriptor.data())) {
    return false;
  }
  // A read-only target refuses the replace anyway, as it does ReplaceFileW's.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // A model that is HIDDEN and READONLY gives HIDDEN. READONLY alone keeps nothing, so
  // FILE_ATTRIBUTE_NORMAL is set instead.
  const DWORD kept = model_attributes & kKept;
  return ::SetFileAttributesW(file.value().c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL) != 0;
}

}  // namespace

bool PathExists(const FilePath& path) {
  // False whenever the attributes cannot be read, not only when the path is missing.
  return ::GetFileAttributesW(path.value().c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const FilePath& path) {
  DWORD attributes = ::GetFileAttributesW(path.value().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectoryAndGetError(const FilePath& path, int* error) {
  DWORD attributes = ::GetFileAttributesW(path.value().c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    // An existing non-directory fails with ERROR_FILE_EXISTS in both |error| and the last error.
    if (error) *error = ERROR_FILE_EXISTS;
    ::SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  FilePath parent = path.DirName();
  // Recursion stops where DirName no longer shrinks the path: "C:\" and "C:" are their own
  // parents, and a single relative name gives ".". Stripping matters because "C:\a\" strips to
  // "C:\a" while its DirName is "C:\".
  if (parent != path.StripTrailingSeparators() && parent.value() != L"." &&
      !CreateDirectoryAndGetError(parent, error)) {
    return false;
  }
  if (::CreateDirectoryW(path.value().c_str(), nullptr)) return true;
  DWORD last_error = ::GetLastError();
  // Somebody else may have made it meanwhile.
  if (DirectoryExists(path)) return true;
  if (error) *error = static_cast<int>(last_error);
  ::SetLastError(last_error);
  return false;
}

bool CreateDirectory(const FilePath& path) { return CreateDirectoryAndGetError(path, nullptr); }

bool ReadFileToStringWithMaxSize(const FilePath& path, std::string* contents, size_t max_size) {
  // Cleared before any early return, so a failure never leaves the caller's old contents.
  if (contents) contents->clear();
  if (path.ReferencesParent()) {
    ::SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  // Others may go on writing, renaming or deleting while this reads.
  win::ScopedHandle file(::CreateFileW(path.value().c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) return false;
  std::string data;
  char buffer[65536];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr)) return false;
    if (read == 0) break;
    // With max_size 100 and a 150-byte read, 100 bytes are kept and false is returned. A file of
    // exactly max_size bytes reaches the zero-byte read and returns true.
    if (data.size() + read > max_size) {
      data.append(buffer, max_size - data.size());
      if (contents) *contents = std::move(data);
      return false;
    }
    data.append(buffer, read);
  }
  if (contents) *contents = std::move(data);
  return true;
}

bool ReadFileToString(const FilePath& path, std::string* contents) {
  return ReadFileToStringWithMaxSize(path, contents, static_cast<size_t>(kMaxReadSize));
}

int WriteFile(const FilePath& path, const char* data, int size) {
  // A negative size is refused before opening, so an existing file is not truncated.
  if (size < 0) return -1;
  win::ScopedHandle file(::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return -1;
  DWORD written = 0;
  if (!::WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr)) return -1;
  // A short write returns the bytes actually written, not -1.
  return static_cast<int>(written);
}

bool WriteFile(const FilePath& path, std::string_view data) {
  // The bound keeps the int cast below from overflowing, and -1 never equals a size of 0 or more.
  if (data.size() > static_cast<size_t>(kMaxReadSize)) return false;
  int size = static_cast<int>(data.size());
  return WriteFile(path, data.data(), size) == size;
}

bool AppendToFile(const FilePath& path, std::string_view data) {
  // With FILE_APPEND_DATA alone, every write lands at the end. OPEN_ALWAYS creates a missing file,
  // even for empty data.
  win::ScopedHandle file(::CreateFileW(path.value().c_str(), FILE_APPEND_DATA, 0, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  DWORD written = 0;
  return ::WriteFile(file.Get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
         written == data.size();
}

bool CopyFile(const FilePath& from, const FilePath& to) {
  if (from.ReferencesParent() || to.ReferencesParent() ||
      from.value().size() >= kMaxCopyPathLength || to.value().size() >= kMaxCopyPathLength) {
    ::SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  // FALSE lets an existing |to| be overwritten.
  if (!::CopyFileW(from.value().c_str(), to.value().c_str(), FALSE)) return false;
  DWORD attributes = ::GetFileAttributesW(to.value().c_str());
  // A failure to read or clear the attribute does not turn the completed copy into a failure.
  if (attributes != INVALID_FILE_ATTRIBUTES) ClearReadOnly(to.value(), attributes);
  return true;
}

bool ReplaceFile(const FilePath& from, const FilePath& to, int* error) {
  // ReplaceFileW fails when |to| does not exist yet; a move covers that.
  if (::ReplaceFileW(to.value().c_str(), from.value().c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  // The error reported below is MoveFileW's, the last call made.
  if (::MoveFileW(from.value().c_str(), to.value().c_str())) return true;
  if (error) *error = static_cast<int>(::GetLastError());
  return false;
}

bool DeleteFile(const FilePath& path, bool recursive) {
  // An empty path succeeds without any system call.
  if (path.empty()) return true;
  DWORD attributes = ::GetFileAttributesW(path.value().c_str());
  // Only a missing file or directory counts as success; any other failure, such as denied access,
  // returns false.
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsNotFoundError(::GetLastError());
  return DeleteExisting(path.value(), attributes, recursive);
}

bool GetFileInfo(const FilePath& path, FileInfo* info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.value().c_str(), GetFileExInfoStandard, &data)) return false;
  info->size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info->is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->last_modified = TimeFromFileTime(data.ftLastWriteTime);
  info->last_accessed = TimeFromFileTime(data.ftLastAccessTime);
  info->creation_time = TimeFromFileTime(data.ftCreationTime);
  return true;
}

bool GetFileSize(const FilePath& path, int64_t* size) {
  FileInfo info;
  if (!GetFileInfo(path, &info)) return false;
  *size = info.size;
  return true;
}

bool GetTempDir(FilePath* path) { return GetPath(DIR_TEMP, path); }

bool CreateNewTempDirectory(std::wstring_view prefix, FilePath* new_dir) {
  FilePath temp;
  if (!GetTempDir(&temp)) return false;
  // Shared by all calls in the process. Adding the tick count varies names across processes and
  // runs, so "cv_" in process 1234 tries names like "cv_1234_<n>".
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name(prefix);
    name += NumberToWString(static_cast<unsigned long>(::GetCurrentProcessId()));
    name += L"_";
    name += NumberToWString(counter.fetch_add(1) + ::GetTickCount());
    FilePath candidate = temp.Append(name);
    if (::CreateDirectoryW(candidate.value().c_str(), nullptr)) {
      *new_dir = candidate;
      return true;
    }
    // Only a name clash moves on to another attempt; any other error ends the search at once.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

void SetPreReadWithoutPrefetchForTesting(bool without_prefetch) {
  g_preread_without_prefetch = without_prefetch;
}

bool PreReadFile(const FilePath& path, int64_t size) {
  // Negative sizes are refused; 0 means the whole file.
  if (size < 0) return false;
  win::ScopedHandle file(::CreateFileW(path.value().c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) return false;

  PrefetchVirtualMemoryFunction prefetch =
      g_preread_without_prefetch ? nullptr : GetPrefetchVirtualMemory();
  if (prefetch) {
    LARGE_INTEGER file_size;
    if (!::GetFileSizeEx(file.Get(), &file_size)) return false;
    // An empty file cannot be mapped and has nothing to prefetch, so it succeeds at once.
    if (file_size.QuadPart == 0) return true;
    // Size 0, or one past the end, becomes the file size: 10 MiB asked of a 4 MiB file gives 4
    // MiB.
    int64_t length = size == 0 || size > file_size.QuadPart ? file_size.QuadPart : size;
    win::ScopedHandle mapping(
        ::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (mapping.IsValid()) {
      void* view = ::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(length));
      if (view) {
        MemoryRange range = {view, static_cast<SIZE_T>(length)};
        BOOL ok = prefetch(::GetCurrentProcess(), 1, &range, 0);
        ::UnmapViewOfFile(view);
        if (ok) return true;
      }
    }
    // The mapping route failed; read it instead.
  }
  // Also reached when the mapping, the view or the prefetch fails; the same handle is read from
  // its start.
  return ReadInChunks(file.Get(), size);
}

bool WriteFileDurably(const FilePath& path, std::string_view data) {
  // A single WriteFile call takes a DWORD length.
  if (data.size() > std::numeric_limits<DWORD>::max()) return false;
  win::ScopedHandle file(::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  DWORD written = 0;
  if (!::WriteFile(file.Get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) ||
      written != data.size()) {
    return false;
  }
  // Without this a power cut after the rename can leave an empty file.
  return ::FlushFileBuffers(file.Get()) != 0;
}

bool CopyFileDurably(const FilePath& from, const FilePath& to) {
  // A backup may be moved back over the original, so it is made durable too.
  return CopyFile(from, to) && FlushExistingFile(to);
}

bool ReplaceFileDurably(const FilePath& from, const FilePath& to) {
  // The file that takes |to|'s place takes its identity first, as ReplaceFileW
  // would give it, so that a grant made on |to| outlives the rename. Where
  // that cannot be copied, ReplaceFileW itself is the only way that keeps it.
  const DWORD attributes = ::GetFileAttributesW(to.value().c_str());
  // When |to| exists but its identity cannot be copied, ReplaceFileW alone decides the result, and
  // no rename is tried.
  if (attributes != INVALID_FILE_ATTRIBUTES && !CopyFileIdentity(to, from, attributes)) {
    return ::ReplaceFileW(to.value().c_str(), from.value().c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
  }
  // A rename over the target is atomic on the local file systems; the
  // general replace stays as the fallback for targets it cannot handle.
  if (::MoveFileExW(from.value().c_str(), to.value().c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // ReplaceFile's own fallback order applies, and its error is not passed on.
  return ReplaceFile(from, to);
}

bool GetFinalPath(const FilePath& path, void* file, FilePath* final_path) {
  // Opened only when the caller passed no handle and closed on return; a caller's handle is left
  // open.
  win::ScopedHandle opened;
  HANDLE handle = static_cast<HANDLE>(file);
  if (!handle) {
    opened.Set(::CreateFileW(path.value().c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.IsValid()) return false;
    handle = opened.Get();
  }
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::wstring text(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle, &text[0], MAX_PATH, kFlags);
  // A buffer that is too small makes the call return the size it needs, which is at least the
  // buffer size, so the call is retried with room for that.
  if (length >= text.size()) {
    text.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(handle, &text[0], static_cast<DWORD>(text.size()), kFlags);
  }
  // Zero is a failure. A length still too large means the path grew between the two calls.
  if (length == 0 || length >= text.size()) return false;
  text.resize(length);
  constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  // The UNC prefix is tested first because the long prefix begins it. "\\?\UNC\srv\share" becomes
  // "\\srv\share", and "\\?\C:\dir" becomes "C:\dir".
  if (text.compare(0, kUncPrefix.size(), kUncPrefix) == 0) {
    text.replace(0, kUncPrefix.size(), L"\\\\");
  } else if (text.compare(0, kLongPrefix.size(), kLongPrefix) == 0) {
    text.erase(0, kLongPrefix.size());
  }
  *final_path = FilePath(text);
  return true;
}

bool HasReparsePointBelow(const FilePath& root, const FilePath& path) {
  FilePath below;
  // A path not below |root| counts as unsafe.
  if (!root.AppendRelativePath(path, &below)) return true;
  const std::wstring& text = path.value();
  // |below| starts empty, so it holds exactly the relative text, and the loop starts where that
  // text begins. With root "C:\R" and path "C:\R\a\b", it checks "C:\R\a" and then "C:\R\a\b", but
  // never the root itself.
  for (size_t end = text.size() - below.value().size(); end <= text.size(); ++end) {
    if (end < text.size() && !FilePath::IsSeparator(text[end])) continue;
    const DWORD attributes = ::GetFileAttributesW(text.substr(0, end).c_str());
    // Attributes that cannot be read count like a reparse point.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return true;
  }
  return false;
}

bool CopyFileAndHold(const FilePath& from, const FilePath& to, FileHold* hold) {
  // Released first, so any failure below leaves nothing held.
  hold->Release();
  std::string data;
  // The size must fit the DWORD of a single WriteFile call.
  if (!ReadFileToString(from, &data) || data.size() >= std::numeric_limits<DWORD>::max())
    return false;
  // A missing file counts as deleted; one somebody holds does not.
  if (!DeleteFile(to, false)) return false;
  // CREATE_NEW fails if the name was re-created after the delete. FILE_SHARE_READ lets the bridge
  // open it for reading.
  win::ScopedHandle writer(::CreateFileW(to.value().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!writer.IsValid()) return false;
  DWORD written = 0;
  if (!::WriteFile(writer.Get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) ||
      written != data.size()) {
    return false;
  }
  // A reader that lets the writer finish keeps renames and deletes out while
  // the writer gives way to the hold, which shuts every writer out.
  win::ScopedHandle bridge(::CreateFileW(to.value().c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  // The bridge stays open across the gap between closing the writer and taking the hold.
  writer.Close();
  FileHold held;
  held.Hold(to);
  bridge.Close();
  if (!held.IsHeld()) return false;
  // Whatever was written in between is caught here; from now on nothing is.
  std::string back(data.size() + 1, '\0');
  DWORD read = 0;
  DWORD total = 0;
  // Stops when the buffer is full, on a read error, or at a zero-byte read at end of file.
  while (total < back.size() &&
         ::ReadFile(static_cast<HANDLE>(held.handle()), &back[total],
                    static_cast<DWORD>(back.size() - total), &read, nullptr) &&
         read > 0) {
    total += read;
  }
  if (total != data.size() || back.compare(0, total, data) != 0) return false;
  *hold = std::move(held);
  return true;
}

}  // namespace corvane
