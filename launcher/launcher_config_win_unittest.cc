/*
 * Runs ReadLauncherConfigFile and WriteLauncherConfigFile on real files in a temporary directory
 * under Windows or Wine. The tests cover reader error codes and messages, parser extensions, size
 * bounds and the write's swap through ".new" and ".backup". Some tests hold files open with chosen
 * share modes to make one step fail, then check that the target keeps its old text and that no
 * temporary files are left. The last test uses the fixed-path wrappers beside the test executable.
 */
#include <windows.h>

#include <sddl.h>

#include <string>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/json/json_file_reader.h"
#include "base/path_service.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "gtest/gtest.h"
#include "launcher/launch_error_codes.h"
#include "launcher/launcher_config.h"
#include "launcher/launcher_constants.h"
#include "test/support/scoped_temp_dir.h"

namespace corvane {
namespace {

// Each test gets its own temporary directory; path_ is the configuration file inside it, and
// NewFile and BackupFile mirror the names the write derives.
class LauncherConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.IsValid());
    dir_ = temp_.path();
    path_ = dir_.Append(kLauncherConfigFileName);
  }

  void Write(const std::string& text) { ASSERT_TRUE(WriteFile(path_, text)); }
  std::string Contents(const FilePath& path) {
    std::string text;
    // A failed read yields a marker text, so a comparison fails visibly instead of matching an
    // empty file.
    return ReadFileToString(path, &text) ? text : "<unreadable>";
  }
  FilePath NewFile() const { return FilePath(path_.value() + L".new"); }
  FilePath BackupFile() const { return FilePath(path_.value() + L".backup"); }

  bool Read(LauncherConfig* config, int* code, std::string* message) {
    return ReadLauncherConfigFile(path_, L"shortname", config, code, message);
  }

  // OPEN_ALWAYS creates the file if it is missing, so holding NewFile() makes the temporary file
  // exist and stay locked before the write starts. A share mode of 0 shuts out every other opener.
  win::ScopedHandle Hold(const FilePath& path, DWORD access, DWORD share) {
    return win::ScopedHandle(::CreateFileW(path.value().c_str(), access, share, nullptr,
                                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  test::ScopedTempDir temp_;
  FilePath dir_;
  FilePath path_;
};

// Reader failures leave the record untouched: cur_path keeps "kept" through the missing-file and
// locked-file reads. Their codes and messages pass through rather than becoming
// kErrorConfigInvalidJson.
TEST_F(LauncherConfigFileTest, FileErrors) {
  LauncherConfig config;
  config.cur_path = L"kept";
  int code = 0;
  std::string message;
  EXPECT_FALSE(Read(&config, &code, &message));
  EXPECT_EQ(1003, code);
  EXPECT_EQ("File doesn't exist.", message);

  Write(R"({"cur_path":"1.0"})");
  {
    // Held open without sharing by another writer.
    win::ScopedHandle holder = Hold(path_, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(holder.IsValid());
    EXPECT_FALSE(Read(&config, &code, &message));
    EXPECT_EQ(1002, code);
    EXPECT_EQ("File locked.", message);
  }
  EXPECT_EQ(L"kept", config.cur_path);

  // Outputs are optional.
  EXPECT_TRUE(Read(&config, nullptr, nullptr));
  EXPECT_EQ(L"1.0", config.cur_path);
}

TEST_F(LauncherConfigFileTest, AccessDenied) {
  Write(R"({"cur_path":"1.0"})");
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The descriptor denies file reading to everyone while granting full access, so the file can
  // still be deleted for the fallback below.
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:(D;;FR;;;WD)(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  const bool acl_set =
      ::SetFileSecurityW(path_.value().c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
  ::LocalFree(descriptor);
  win::ScopedHandle probe(::CreateFileW(path_.value().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
  const DWORD probe_error = ::GetLastError();
  // The file itself is used only when the access list really blocks a read; otherwise a directory
  // at the same path gives the same failure.
  if (acl_set && !probe.IsValid()) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), probe_error);
  } else {
    // Wine turns a file's access list into Unix permission bits, which the
    // root user of the build machines passes. Opening a directory as a file
    // fails with the same system error 5, for real.
    probe.Close();
    ASSERT_TRUE(::DeleteFileW(path_.value().c_str()));
    ASSERT_TRUE(::CreateDirectoryW(path_.value().c_str(), nullptr));
  }

  LauncherConfig config;
  int code = 0;
  std::string message;
  // Either way the read must report access denied and store nothing.
  EXPECT_FALSE(Read(&config, &code, &message));
  EXPECT_EQ(1000, code);
  EXPECT_EQ("Access denied.", message);
  EXPECT_TRUE(config.cur_path.empty());
}

// Rows cover the parser's extensions (trailing commas, comments, \x and \v escapes, raw tabs, a
// byte-order mark) and syntax errors, which map to kErrorConfigInvalidJson. They also cover
// content errors, which map to kErrorConfigSchema with the fixed message.
TEST_F(LauncherConfigFileTest, SyntaxAndContent) {
  struct Case {
    std::string text;
    bool ok;
    int code;  // On failure.
  };
  // 100000 opening brackets and no closers; the read below expects the reader to refuse it for its
  // depth.
  const std::string deep_nesting = "{\"cur_path\":\"1\",\"x\":" + std::string(100000, '[') + "}";
  const Case kCases[] = {
      {"{\"cur_path\":\"1.0\",}", true, 0},
      {"// comment\n{\"cur_path\":\"1.0\" /* block */, \"app_name\":\"a\",}\n", true, 0},
      {"{\"cur_path\":\"1\\x41\\v\",\"need_update\":false,}", true, 0},
      {"{\"cur_path\":\"raw\ttab\"}", true, 0},
      {"\xEF\xBB\xBF{\"cur_path\":\"1.0\"}", true, 0},
      {"", false, kErrorConfigInvalidJson},
      {"{\"cur_path\":\"1.0\"", false, kErrorConfigInvalidJson},
      {"{\"cur_path\":\"1.", false, kErrorConfigInvalidJson},
      {"{\"cur_path\":\"1.0\"}}", false, kErrorConfigInvalidJson},
      {"{\"cur_path\":\"1.0\"}{}", false, kErrorConfigInvalidJson},
      {std::string("\x00\x01\x02\xff\xfe\x80", 6), false, kErrorConfigInvalidJson},
      {std::string("{\"cur_path\":\"\xff\xfe\"}"), false, kErrorConfigInvalidJson},
      {"{cur_path:\"1.0\"}", false, kErrorConfigInvalidJson},
      {deep_nesting, false, kErrorConfigInvalidJson},
      {"{\"cur_path\":5}", false, kErrorConfigSchema},
      {"[]", false, kErrorConfigSchema},
      {"{\"cur_path\":\"1\",\"need_update\":true}", false, kErrorConfigSchema},
  };
  const std::string invalid_text = WideToUTF8(error_msg_str_config_invalid());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    Write(c.text);
    LauncherConfig config;
    // Sentinels show that a successful read writes neither output.
    int code = -1;
    std::string message = "none";
    EXPECT_EQ(c.ok, Read(&config, &code, &message));
    if (c.ok) {
      EXPECT_EQ(-1, code);
      EXPECT_EQ("none", message);
      continue;
    }
    EXPECT_EQ(c.code, code);
    if (c.code == kErrorConfigSchema) {
      EXPECT_EQ(invalid_text, message);
    } else {
      EXPECT_FALSE(message.empty());
    }
  }

  // Nesting is bounded rather than followed until the stack runs out.
  Write(deep_nesting);
  LauncherConfig config;
  std::string message;
  EXPECT_FALSE(Read(&config, nullptr, &message));
  EXPECT_EQ("Too much nesting.", message);
}

// Files at or under kMaxJsonFileSize are parsed in full; larger ones fail with
// kErrorConfigReadFailed and "File too large.".
TEST_F(LauncherConfigFileTest, LargeFiles) {
  // Just under the bound: a long unknown member around a valid record.
  std::string text = "{\"pad\":\"";
  // The pad leaves 300000 bytes of room; the 50000 "1," entries take 100000 of them, and the
  // trailing comma before "]" relies on the extended syntax.
  text.append(static_cast<size_t>(kMaxJsonFileSize) - 300000, 'x');
  text.append("\",\"cur_path\":\"7.0\",\"list\":[");
  for (int i = 0; i < 50000; ++i) text.append("1,");
  text.append("]}");
  ASSERT_LE(text.size(), static_cast<size_t>(kMaxJsonFileSize));
  Write(text);
  LauncherConfig config;
  int code = 0;
  std::string message;
  EXPECT_TRUE(Read(&config, &code, &message)) << code << " " << message;
  EXPECT_EQ(L"7.0", config.cur_path);

  text.resize(text.size() - 1);  // Truncated.
  Write(text);
  EXPECT_FALSE(Read(&config, &code, &message));
  EXPECT_EQ(kErrorConfigInvalidJson, code);

  // One byte over the bound, and far over it: refused unread.
  for (size_t size : {static_cast<size_t>(kMaxJsonFileSize) + 1, size_t{64} << 20}) {
    std::string big = "{\"cur_path\":\"7.0\",\"pad\":\"";
    // Sized so big is exactly size bytes: the prefix, then the x's, then the two closing
    // characters.
    big.append(size - big.size() - 2, 'x');
    big.append("\"}");
    Write(big);
    EXPECT_FALSE(Read(&config, &code, &message)) << size;
    EXPECT_EQ(kErrorConfigReadFailed, code);
    EXPECT_EQ("File too large.", message);
  }
}

// The old file's extra and binary-update members are dropped because the serialiser writes only
// its fixed members. The access list bytes and the attributes must compare equal before and after
// the write.
TEST_F(LauncherConfigFileTest, WriteReplacesTheFile) {
  Write(R"({"cur_path":"0.9","need_bin_update":true,"bin_update_file":"b","extra":1})");
  // An installer's grant and attributes survive (under Wine as Unix mode bits).
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  ASSERT_TRUE(::SetFileSecurityW(path_.value().c_str(), DACL_SECURITY_INFORMATION, descriptor));
  ::LocalFree(descriptor);
  ASSERT_TRUE(::SetFileAttributesW(path_.value().c_str(), FILE_ATTRIBUTE_HIDDEN));
  const auto dacl = [this] {
    char descriptor[4096];
    DWORD size = 0;
    return ::GetFileSecurityW(path_.value().c_str(), DACL_SECURITY_INFORMATION, descriptor,
                              sizeof(descriptor), &size)
               ? std::string(descriptor, size)
               : "";
  };
  const std::string granted = dacl();
  const DWORD attributes = ::GetFileAttributesW(path_.value().c_str());
  LauncherConfig config;
  config.app_name = L"client";
  config.cur_path = L"1.0";
  int code = 0;
  std::string message;
  ASSERT_TRUE(WriteLauncherConfigFile(path_, config, &code, &message));
  EXPECT_EQ(R"({"app_name":"client","cur_path":"1.0","need_update":false})", Contents(path_));
  EXPECT_EQ(granted, dacl());
  EXPECT_EQ(attributes, ::GetFileAttributesW(path_.value().c_str()));
  EXPECT_FALSE(PathExists(NewFile()));
  EXPECT_FALSE(PathExists(BackupFile()));

  // A record with need_update and no new_path is written, then fails to read.
  config.need_update = true;
  config.mid_path = L"v<1>";
  ASSERT_TRUE(WriteLauncherConfigFile(path_, config, nullptr, nullptr));
  EXPECT_EQ(R"({"app_name":"client","cur_path":"1.0","mid_path":"v\u003C1>","need_update":true})",
            Contents(path_));
  LauncherConfig reread;
  EXPECT_FALSE(Read(&reread, &code, &message));
  EXPECT_EQ(kErrorConfigSchema, code);

  // Leftovers of an interrupted write do not stop the next one.
  ASSERT_TRUE(WriteFile(NewFile(), std::string("stale")));
  ASSERT_TRUE(WriteFile(BackupFile(), std::string("stale")));
  config.new_path = L"2.0";
  ASSERT_TRUE(WriteLauncherConfigFile(path_, config, nullptr, nullptr));
  EXPECT_TRUE(Read(&reread, &code, &message));
  EXPECT_EQ(L"2.0", reread.new_path);
  EXPECT_EQ(L"v<1>", reread.mid_path);
  EXPECT_FALSE(PathExists(NewFile()));
  EXPECT_FALSE(PathExists(BackupFile()));
}

// With no file there is nothing to back up; the empty app_name is still written, since app_name is
// always serialised.
TEST_F(LauncherConfigFileTest, WriteWithoutExistingFileCreatesIt) {
  LauncherConfig config;
  config.cur_path = L"1.0";
  ASSERT_TRUE(WriteLauncherConfigFile(path_, config, nullptr, nullptr));
  EXPECT_EQ(R"({"app_name":"","cur_path":"1.0","need_update":false})", Contents(path_));
  EXPECT_FALSE(PathExists(NewFile()));
  EXPECT_FALSE(PathExists(BackupFile()));
}

// Holding the temporary file makes the first step fail, so no backup is made and the target keeps
// its old text.
TEST_F(LauncherConfigFileTest, WriteFailsWhenTheNewFileIsHeld) {
  Write(R"({"cur_path":"0.9"})");
  LauncherConfig config;
  config.cur_path = L"1.0";
  int code = 0;
  std::string message;
  {
    win::ScopedHandle holder = Hold(NewFile(), GENERIC_WRITE, 0);
    ASSERT_TRUE(holder.IsValid());
    EXPECT_FALSE(WriteLauncherConfigFile(path_, config, &code, &message));
  }
  EXPECT_EQ(kErrorConfigWriteFailed, code);
  EXPECT_EQ("[write config info to file failed]", message);
  EXPECT_EQ(R"({"cur_path":"0.9"})", Contents(path_));
  EXPECT_FALSE(PathExists(BackupFile()));
}

// The backup copy succeeds but every replace attempt fails. The target keeps its old text and,
// since it still exists, the backup is deleted along with the temporary file.
TEST_F(LauncherConfigFileTest, FailedReplaceKeepsTheOldFile) {
  const std::string old_text = R"({"cur_path":"0.9"})";
  Write(old_text);
  LauncherConfig config;
  config.cur_path = L"1.0";
  int code = 0;
  std::string message;
  {
    // Readable (so the backup copy works) but neither deletable nor
    // writable, so nothing can be moved over it.
    win::ScopedHandle holder = Hold(path_, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(holder.IsValid());
    EXPECT_FALSE(WriteLauncherConfigFile(path_, config, &code, &message));
  }
  EXPECT_EQ(kErrorConfigReplaceFailed, code);
  EXPECT_EQ("[update config file failed]", message);
  EXPECT_EQ(old_text, Contents(path_));
  EXPECT_FALSE(PathExists(NewFile()));
  EXPECT_FALSE(PathExists(BackupFile()));
}

// Skips rather than overwrite a file already beside the executable; the "{}" placeholder gives the
// write an existing file to back up.
TEST(LauncherConfigExeDirTest, RoundTripBesideTheExecutable) {
  FilePath exe_dir;
  ASSERT_TRUE(GetPath(DIR_EXE, &exe_dir));
  const FilePath path = exe_dir.Append(kLauncherConfigFileName);
  if (PathExists(path)) GTEST_SKIP() << "a configuration file already lies beside the test";
  ASSERT_TRUE(WriteFile(path, std::string("{}")));
  LauncherConfig config;
  config.app_name = L"client";
  config.cur_path = L"3.1";
  config.need_update = true;
  config.new_path = L"3.2";
  const bool written = WriteLauncherConfig(config);
  LauncherConfig read;
  int code = 0;
  std::string message;
  const bool ok = ReadLauncherConfig(&read, &code, &message);
  // Deleted before any assertion, so a failure does not leave the file beside the executable.
  DeleteFile(path, false);
  ASSERT_TRUE(written);
  ASSERT_TRUE(ok) << code << " " << message;
  EXPECT_EQ(L"client", read.app_name);
  EXPECT_EQ(L"3.2", read.new_path);
  EXPECT_TRUE(read.need_update);
}

}  // namespace
}  // namespace corvane
