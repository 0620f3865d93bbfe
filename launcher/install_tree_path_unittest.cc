/*
 * Table-driven check of the path rules: each value is tested both as a one-component name and as a
 * relative path, and the two columns give the expected acceptance.
 */
#include "launcher/install_tree_path.h"

#include <string>

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(InstallTreePathTest, AcceptsNamesAndRelativePathsOnly) {
  using Kind = InstallTreePathKind;
  // "." normalizes to empty, so it passes as a relative path but fails as a name. ".\\1.0.0/"
  // reduces to the single component "1.0.0" and passes both.
  const struct {
    std::wstring value;
    bool as_name;
    bool as_relative_path;
  } kCases[] = {
      {L"", true, true},
      {L"1.0.0", true, true},
      {L"2.0.1.123", true, true},
      {L"velmoraim", true, true},
      {L"..app", true, true},
      {L"app..", true, true},
      {L"bin\\app", false, true},
      {L"bin/app", false, true},
      {L".\\1.0.0/", true, true},
      {L".", false, true},
      {L"..", false, false},
      {L"..\\..\\outside\\evil", false, false},
      {L"app\\..\\..\\x", false, false},
      {L".. ", false, false},
      {L"...", false, false},
      {L". .", false, false},
      {L"\\Windows", false, false},
      {L"/tmp", false, false},
      {L"\\\\server\\share", false, false},
      {L"\\\\?\\C:\\x", false, false},
      {L"\\\\.\\pipe\\x", false, false},
      {L"C:\\x", false, false},
      {L"C:x", false, false},
      {L"app:stream", false, false},
      {L"NUL", false, false},
      {L"bin\\com1.txt\\app", false, false},
      {L"aux .log", false, false},
      {L"lpt\u00B9", false, false},
      {std::wstring(L"1.0\0\\..\\..", 10), false, false},
      {std::wstring(L"app\0", 4), false, false},
  };
  for (const auto& c : kCases) {
    // The trace prints the failing value, including the cases with an embedded NUL, which are
    // built with an explicit length.
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(c.as_name, IsInstallTreePath(c.value, Kind::kName));
    EXPECT_EQ(c.as_relative_path, IsInstallTreePath(c.value, Kind::kRelativePath));
  }
}

}  // namespace
}  // namespace corvane
