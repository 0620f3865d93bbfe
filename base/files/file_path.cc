/*
 * Manipulates Windows paths as wide text only, without touching the disk. DriveEnd finds a leading
 * drive, and StripTrailingSeparators uses it to decide which separator is a root that must stay.
 * DirName, BaseName, RemoveExtension and ReplaceExtension all work on the stripped path, so a
 * trailing separator never yields an empty last component. Extension is taken from BaseName, and
 * RemoveExtension cuts that many characters off the end. AppendRelativePath compares through
 * FoldForCompare, so case and separator style are ignored.
 */
#include "base/files/file_path.h"

#include "base/strings/utf_string_conversions.h"

namespace corvane {

namespace {

// Only ASCII letters qualify, so "1:" or a non-ASCII letter before a colon is not a drive.
bool IsDriveLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Folds '/' onto '\' and ASCII capitals onto lower case, so "c:/root" matches "C:\Root"; any other
// character must match exactly.
wchar_t FoldForCompare(wchar_t c) {
  if (c == L'/') return L'\\';
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

}  // namespace

FilePath FilePath::FromUTF8Unsafe(std::string_view utf8) { return FilePath(UTF8ToWide(utf8)); }

size_t FilePath::DriveEnd() const {
  // "C:app" gives 2; a one-character path or "1:" gives 0.
  if (path_.size() >= 2 && path_[1] == L':' && IsDriveLetter(path_[0])) return 2;
  return 0;
}

bool FilePath::EndsWithSeparator() const { return !path_.empty() && IsSeparator(path_.back()); }

FilePath FilePath::StripTrailingSeparators() const {
  // A root separator ("\", "C:\") stays; a run of leading separators keeps
  // at most two (the UNC prefix).
  size_t drive = DriveEnd();
  // One separator right after the drive (or at index 0) survives: "C:\\\" stops at index 3, giving
  // "C:\".
  size_t keep = drive + 1;
  std::wstring out = path_;
  size_t end = out.size();
  while (end > keep && IsSeparator(out[end - 1])) --end;
  // "\\" (two leading separators) keeps both; "\\\" keeps one.
  if (end == 1 && out.size() == 2 && IsSeparator(out[0]) && IsSeparator(out[1])) end = 2;
  out.resize(end);
  return FilePath(out);
}

FilePath FilePath::DirName() const {
  FilePath stripped = StripTrailingSeparators();
  std::wstring out = stripped.path_;
  size_t drive = stripped.DriveEnd();
  size_t last = out.find_last_of(L"\\/");
  if (last == std::wstring::npos || last < drive) {
    // No separator: the drive alone, or the current directory.
    out.resize(drive);
  } else if (last == drive) {
    // The root separator stays ("C:\", "\").
    out.resize(last + 1);
  } else if (last == drive + 1 && drive == 0 && IsSeparator(out[0])) {
    // "\\server": the UNC prefix stays.
    out.resize(last + 1);
  } else {
    out.resize(last);
    // "a\\b" cuts to "a\" here, and stripping the run again gives "a".
    out = FilePath(out).StripTrailingSeparators().path_;
  }
  // No separator and no drive, as in "app.exe" or "", leaves nothing, which becomes ".".
  if (out.empty()) out = L".";
  return FilePath(out);
}

FilePath FilePath::BaseName() const {
  FilePath stripped = StripTrailingSeparators();
  // The drive is dropped first, so "C:app.exe" gives "app.exe".
  std::wstring out = stripped.path_.substr(stripped.DriveEnd());
  size_t last = out.find_last_of(L"\\/");
  // When the last separator is the final character, only a root is left (as in "C:\" giving "\"),
  // and it is kept.
  if (last != std::wstring::npos && last + 1 < out.size()) out.erase(0, last + 1);
  return FilePath(out);
}

FilePath FilePath::Append(std::wstring_view component) const {
  if (component.empty()) return *this;
  // "." counts as empty, so "." plus "file" gives "file" and not ".\file".
  if (path_.empty() || path_ == L".") return FilePath(component);
  std::wstring out = path_;
  // A bare drive takes the component directly: "C:" plus "file" gives the drive-relative "C:file".
  bool bare_drive = DriveEnd() == out.size();
  if (!IsSeparator(out.back()) && !IsSeparator(component.front()) && !bare_drive)
    out.push_back(kSeparator);
  out.append(component);
  return FilePath(out);
}

FilePath FilePath::Append(const FilePath& component) const { return Append(component.value()); }

FilePath FilePath::AppendASCII(std::string_view component) const {
  return Append(ASCIIToWide(component));
}

std::wstring FilePath::Extension() const {
  std::wstring base = BaseName().value();
  if (base == L"." || base == L"..") return std::wstring();
  // The last dot wins: "archive.tar.gz" gives ".gz", "name." gives ".", and a name that starts
  // with its only dot is all extension.
  size_t dot = base.rfind(kExtensionSeparator);
  if (dot == std::wstring::npos) return std::wstring();
  return base.substr(dot);
}

FilePath FilePath::RemoveExtension() const {
  std::wstring extension = Extension();
  if (extension.empty()) return *this;
  // Stripped to match where Extension looked: "C:\dir\app.exe\" becomes "C:\dir\app".
  std::wstring out = StripTrailingSeparators().path_;
  out.resize(out.size() - extension.size());
  return FilePath(out);
}

FilePath FilePath::ReplaceExtension(std::wstring_view extension) const {
  std::wstring base = BaseName().value();
  if (path_.empty() || base.empty() || base == L"." || base == L"..") return FilePath();
  // From the stripped path, so "C:\dir\" gives "C:\dir.log" and not a
  // file named ".log" inside it.
  FilePath without = StripTrailingSeparators().RemoveExtension();
  // "name." with "x" comes out as "name" here, then "name.x" below.
  if (extension.empty() || extension == L".") return without;
  std::wstring out = without.path_;
  if (extension.front() != kExtensionSeparator) out.push_back(kExtensionSeparator);
  out.append(extension);
  return FilePath(out);
}

bool FilePath::ReferencesParent() const {
  size_t start = 0;
  // `<=` also visits the empty component after a trailing separator. The empty path is one empty
  // component, which never matches.
  while (start <= path_.size()) {
    size_t end = path_.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = path_.size();
    std::wstring_view component(path_.data() + start, end - start);
    // Windows drops trailing dots and spaces from a component, so ".. " and
    // "..." name the parent as well.
    if (component.size() >= 2 && component[0] == L'.' && component[1] == L'.' &&
        component.find_first_not_of(L". ") == std::wstring_view::npos) {
      return true;
    }
    // When `end` was the path's size, this moves past it and ends the loop.
    start = end + 1;
  }
  return false;
}

bool FilePath::IsAbsolute() const {
  size_t drive = DriveEnd();
  // A drive counts only with a separator after it, so "C:" and "C:relative" are not absolute.
  if (drive) return path_.size() > drive && IsSeparator(path_[drive]);
  // UNC: "\\server\share".
  return path_.size() >= 2 && IsSeparator(path_[0]) && IsSeparator(path_[1]);
}

bool FilePath::AppendRelativePath(const FilePath& child, FilePath* path) const {
  std::wstring_view parent = path_;
  while (!parent.empty() && IsSeparator(parent.back())) parent.remove_suffix(1);
  const std::wstring& text = child.path_;
  // The child must continue with a separator right where the parent ends, so "C:\Rooted" is not
  // below "C:\Root". A parent made only of separators trims to empty and refuses everything.
  if (parent.empty() || text.size() <= parent.size() + 1 || !IsSeparator(text[parent.size()]))
    return false;
  for (size_t i = 0; i < parent.size(); ++i) {
    if (FoldForCompare(parent[i]) != FoldForCompare(text[i])) return false;
  }
  size_t start = parent.size();
  while (start < text.size() && IsSeparator(text[start])) ++start;
  // A child that is the parent plus only separators is not below it.
  if (start == text.size()) return false;
  *path = path->Append(std::wstring_view(text).substr(start));
  return true;
}

std::string FilePath::AsUTF8Unsafe() const { return WideToUTF8(path_); }

}  // namespace corvane
