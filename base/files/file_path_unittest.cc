/*
 * Checks FilePath with table-driven gtest cases. Each test walks a fixed array of inputs and
 * expected results, calls one method per row, and streams the input into the failure message so
 * that a failing row names itself. The rows stress drive-relative paths, roots, UNC prefixes,
 * mixed and doubled separators, trailing separators and "."/"..".
 */
#include "base/files/file_path.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// One input with its expected value, shared by the DirName and BaseName tables.
struct PathCase {
  const wchar_t* input;
  const wchar_t* expected;
};

TEST(FilePathTest, DirName) {
  // The "a\\\\b" row shows a doubled separator collapsing: DirName cuts to "a\" and strips again
  // to "a". The UNC row keeps "\\server" because the last separator lies after the prefix.
  const PathCase kCases[] = {
      {L"C:\\dir\\app.exe", L"C:\\dir"},
      {L"C:/dir/app.exe", L"C:/dir"},
      {L"C:\\dir\\sub\\", L"C:\\dir"},
      {L"C:\\app.exe", L"C:\\"},
      {L"C:\\", L"C:\\"},
      {L"C:", L"C:"},
      {L"C:app.exe", L"C:"},
      {L"app.exe", L"."},
      {L"", L"."},
      {L"\\top", L"\\"},
      {L"a\\\\b", L"a"},
      {L"\\\\server\\share", L"\\\\server"},
  };
  for (const PathCase& c : kCases)
    EXPECT_EQ(FilePath(c.input).DirName().value(), c.expected) << c.input;
}

TEST(FilePathTest, BaseName) {
  // The "C:\\" row shows that a root's base name is its separator, not an empty string.
  const PathCase kCases[] = {
      {L"C:\\dir\\app.exe", L"app.exe"},
      {L"C:\\dir/mixed", L"mixed"},
      {L"C:\\dir\\sub\\", L"sub"},
      {L"C:\\", L"\\"},
      {L"C:app.exe", L"app.exe"},
      {L"app.exe", L"app.exe"},
      {L"", L""},
  };
  for (const PathCase& c : kCases)
    EXPECT_EQ(FilePath(c.input).BaseName().value(), c.expected) << c.input;
}

TEST(FilePathTest, Append) {
  // Rows cover both separators, a base with and without a trailing separator, "." and empty bases,
  // and an empty component.
  const struct {
    const wchar_t* base;
    const wchar_t* component;
    const wchar_t* expected;
  } kCases[] = {
      {L"C:\\dir", L"file", L"C:\\dir\\file"},
      {L"C:\\dir\\", L"file", L"C:\\dir\\file"},
      {L"C:/dir/", L"file", L"C:/dir/file"},
      {L"", L"file", L"file"},
      {L".", L"file", L"file"},
      {L"C:\\dir", L"", L"C:\\dir"},
      {L"C:\\", L"file", L"C:\\file"},
      {L"dir", L"sub\\file", L"dir\\sub\\file"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FilePath(c.base).Append(c.component).value(), c.expected)
        << c.base << " + " << c.component;
  }
}

TEST(FilePathTest, ExtensionAndReplaceExtension) {
  // Each row checks Extension of |path| and, separately, ReplaceExtension(|replacement|) on the
  // same path.
  const struct {
    const wchar_t* path;
    const wchar_t* extension;
    const wchar_t* replacement;
    const wchar_t* replaced;
  } kCases[] = {
      {L"C:\\dir\\corvane_launcher.exe", L".exe", L"log", L"C:\\dir\\corvane_launcher.log"},
      {L"C:\\dir\\app.exe", L".exe", L".log", L"C:\\dir\\app.log"},
      {L"C:\\dir\\archive.tar.gz", L".gz", L"zip", L"C:\\dir\\archive.tar.zip"},
      {L"C:\\dir.d\\noext", L"", L"txt", L"C:\\dir.d\\noext.txt"},
      {L"name.", L".", L"x", L"name.x"},
      {L"app.exe", L".exe", L"", L"app"},
      {L"..", L"", L"log", L""},
      {L"C:\\dir\\.", L"", L"log", L""},
      {L"", L"", L"log", L""},
      // A trailing separator does not make the new extension a name of its own.
      {L"C:\\dir\\", L"", L"log", L"C:\\dir.log"},
      {L"C:\\dir\\app.exe\\", L".exe", L"log", L"C:\\dir\\app.log"},
      {L"C:\\dir\\sub\\", L"", L"", L"C:\\dir\\sub"},
  };
  for (const auto& c : kCases) {
    FilePath path(c.path);
    EXPECT_EQ(path.Extension(), c.extension) << c.path;
    // For "C:\\dir\\" the base name is "dir" with no extension, so the stripped "C:\dir" gets
    // ".log". For "..", "C:\\dir\\." and "", the base name rules give an empty path.
    EXPECT_EQ(path.ReplaceExtension(c.replacement).value(), c.replaced) << c.path;
  }
}

TEST(FilePathTest, ReferencesParent) {
  // ".. " and "..." count as the parent, while "..b" and "b.." do not, because every character
  // must be a dot or space and the first two must be dots.
  const std::pair<const wchar_t*, bool> kCases[] = {
      {L"C:\\a\\..\\b", true},
      {L"..\\b", true},
      {L"a/..", true},
      {L"..", true},
      {L"C:\\a\\.. \\b", true},
      {L"C:\\a\\...\\b", true},
      {L"C:\\a\\..b\\c", false},
      {L"C:\\a\\b..\\c", false},
      {L"C:\\a\\.\\b", false},
      {L"C:\\a\\b", false},
      {L"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(FilePath(c.first).ReferencesParent(), c.second) << c.first;
}

TEST(FilePathTest, AppendRelativePath) {
  // A near miss of the parent's text is not below it; nullptr: not below.
  const std::pair<const wchar_t*, const wchar_t*> kCases[] = {
      {L"C:\\Root\\1.0\\app.exe", L"x\\1.0\\app.exe"},
      {L"c:/root/1.0", L"x\\1.0"},
      {L"C:\\Root\\\\1.0", L"x\\1.0"},
      {L"C:\\Rooted\\1.0", nullptr},
      {L"C:\\Root\\", nullptr},
      {L"D:\\Root\\1.0", nullptr},
  };
  for (const auto& c : kCases) {
    // |below| starts as "x", so success shows the relative part appended after it and failure
    // shows it unchanged.
    FilePath below(L"x");
    EXPECT_EQ(c.second != nullptr,
              FilePath(L"C:\\Root\\").AppendRelativePath(FilePath(c.first), &below))
        << c.first;
    EXPECT_EQ(c.second ? c.second : L"x", below.value()) << c.first;
  }
}

TEST(FilePathTest, Utf8AndAbsolute) {
  // The three UTF-8 bytes must become the one wide character the next line expects, and must
  // convert back unchanged.
  FilePath path = FilePath::FromUTF8Unsafe("C:\\\xE4\xB8\xAD\\x");
  EXPECT_EQ(path.value(), L"C:\\\u4E2D\\x");
  EXPECT_EQ(path.AsUTF8Unsafe(), "C:\\\xE4\xB8\xAD\\x");
  EXPECT_TRUE(path.IsAbsolute());
  // Two leading separators make a path absolute without any drive.
  EXPECT_TRUE(FilePath(L"\\\\server\\share").IsAbsolute());
  EXPECT_FALSE(FilePath(L"C:relative").IsAbsolute());
  EXPECT_FALSE(FilePath(L"relative\\x").IsAbsolute());
}

}  // namespace
}  // namespace corvane
