#include "launcher/install_tree_path.h"

#include <iterator>

#include "base/strings/string_util.h"
#include "launcher/launcher_config.h"

namespace corvane {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Windows drops trailing dots and spaces from a component, so a component of
// only those names the parent (".."), the directory itself, or nothing.
bool IsDotsAndSpaces(std::wstring_view component) {
  for (wchar_t c : component) {
    if (c != L'.' && c != L' ') return false;
  }
  return true;
}

// Windows opens the device for such a component whatever its extension and
// trailing spaces: "nul", "COM1.txt", "aux .log".
bool IsDosDeviceName(std::wstring_view component) {
  std::wstring_view stem = component.substr(0, component.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (EqualsCaseInsensitiveASCII(stem, device)) return true;
  }
  if (stem.size() != 4) return false;
  const wchar_t digit = stem[3];
  const bool port_digit = (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' ||
                          digit == L'\u00B2' || digit == L'\u00B3';
  return port_digit && (EqualsCaseInsensitiveASCII(stem.substr(0, 3), L"COM") ||
                        EqualsCaseInsensitiveASCII(stem.substr(0, 3), L"LPT"));
}

}  // namespace

bool NormalizeInstallTreePath(std::wstring_view value, InstallTreePathKind kind,
                              std::wstring* normalized) {
  // A leading separator also catches the UNC and the "\\?\" forms.
  if (!value.empty() && IsSeparator(value.front())) return false;
  std::wstring result;
  size_t components = 0;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = start;
    while (end < value.size() && !IsSeparator(value[end])) {
      // A colon makes a drive or a stream name; a NUL ends the path early.
      if (value[end] == L':' || value[end] == L'\0') return false;
      ++end;
    }
    const std::wstring_view component = value.substr(start, end - start);
    if (!component.empty() && component != L".") {
      if (IsDotsAndSpaces(component) || IsDosDeviceName(component)) return false;
      if (++components > 1) {
        if (kind == InstallTreePathKind::kName) return false;
        result.push_back(L'\\');
      }
      result.append(component);
    }
    start = end + 1;
  }
  if (kind == InstallTreePathKind::kName && result.empty() && !value.empty()) return false;
  if (normalized) *normalized = std::move(result);
  return true;
}

bool NormalizeInstallTreePaths(LauncherConfig* config) {
  using Kind = InstallTreePathKind;
  const struct {
    std::wstring* field;
    Kind kind;
  } kMembers[] = {
      {&config->app_name, Kind::kName},
      {&config->cur_path, Kind::kName},
      {&config->new_path, Kind::kName},
      {&config->mid_path, Kind::kRelativePath},
      {&config->new_mid_path, Kind::kRelativePath},
  };
  std::wstring normalized[std::size(kMembers)];
  for (size_t i = 0; i < std::size(kMembers); ++i) {
    if (!NormalizeInstallTreePath(*kMembers[i].field, kMembers[i].kind, &normalized[i]))
      return false;
  }
  for (size_t i = 0; i < std::size(kMembers); ++i) *kMembers[i].field = std::move(normalized[i]);
  return true;
}

}  // namespace corvane
