// Names and relative paths from the configuration or from switches are joined
// to the launcher's directory and end up in starts, some of them elevated.
// These rules keep every such join inside the install tree, while the
// harmless spellings other programs write are taken as Windows reads them.

#ifndef LAUNCHER_INSTALL_TREE_PATH_H_
#define LAUNCHER_INSTALL_TREE_PATH_H_

#include <string>
#include <string_view>

namespace corvane {

struct LauncherConfig;

enum class InstallTreePathKind {
  // One component: an executable's base name or a version directory.
  kName,
  // Components below the launcher's directory, such as "bin\app".
  kRelativePath,
};

// The form of |value| that names what Windows resolves it to below the
// directory it is joined to: "/" becomes "\", "." components and empty ones
// (doubled or trailing separators) are dropped. False, |normalized| left
// alone, when |value| leaves that directory or names something else: a
// leading separator (absolute, UNC, "\\?\" and "\\.\" forms), a colon (drive,
// stream), a NUL, a component made of dots and spaces only other than "."
// (".." among them, also as Windows reads ".. " or "..."), or a DOS device
// name such as "NUL" or "com1.txt". A kName must come out as one component;
// a relative path may come out empty (the directory itself), a name only when
// |value| was empty. |normalized| may be null.
bool NormalizeInstallTreePath(std::wstring_view value, InstallTreePathKind kind,
                              std::wstring* normalized);
inline bool IsInstallTreePath(std::wstring_view value, InstallTreePathKind kind) {
  return NormalizeInstallTreePath(value, kind, nullptr);
}

// The rule for every path member: app_name, cur_path and new_path are names,
// mid_path and new_mid_path relative paths. Normalises them all in place, or
// returns false and leaves |config| alone when one is refused.
bool NormalizeInstallTreePaths(LauncherConfig* config);

}  // namespace corvane

#endif  // LAUNCHER_INSTALL_TREE_PATH_H_
