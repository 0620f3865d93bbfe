// A launcher made to crash (the crash-test product, crash reporting on) hands
// itself to the crash-reporter double, which reads the exception code out of
// the dying launcher through the inherited handle; the launcher then ends
// with the crash exit code.

#include "test/scenario/launcher_scenario_fixture.h"

namespace corvane {
namespace scenario {
namespace {

constexpr wchar_t kCrashUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\\u5d29\u6e83\u6d4b\u8bd5";

class CrashScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.IsValid());
    root_ = temp_.path();
    ASSERT_TRUE(CopyFile(FromBuildPath(CORVANE_CRASH_LAUNCHER), root_.Append(L"launcher.exe")));
    WriteFile(root_.Append(L"launcher_config.json"), std::string(R"({"cur_path":"4.5.6"})"));
    // The installed version, as the uninstall entry names it, holds the reporter.
    SetDisplayVersion(L"4.5.6");
  }
  static void SetDisplayVersion(const std::wstring& version) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kCrashUninstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                    &key, nullptr);
    RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(version.c_str()),
                   static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, kCrashUninstallKey);
    SetEnvironmentVariableW(L"CORVANE_TEST_CRASH", nullptr);
  }

  ProgramRun Crash(const wchar_t* kind) {
    SetEnvironmentVariableW(L"CORVANE_TEST_CRASH", kind);
    return RunProgram(L"\"" + root_.Append(L"launcher.exe").value() + L"\"", root_,
                      DialogAction::kClose);
  }

  test::ScopedTempDir temp_;
  FilePath root_;
};

TEST_F(CrashScenarioTest, EveryCrashPathReachesTheReporter) {
  const nlohmann::json env = {"crash_report_app_id", "crash_report_app_name",
                              "crash_report_app_version", "crash_report_device_id",
                              "crash_report_user_id"};
  const FilePath reporter = root_.Append(L"4.5.6").Append(L"drel_crash_reporter.exe");
  ASSERT_TRUE(test::PlaceTestChild(
      reporter, nlohmann::json({{"read_crash", true}, {"record_env", env}}).dump()));
  const struct {
    const wchar_t* kind;
    uint32_t code;
    uint32_t exit_code;
  } kCases[] = {
      {L"access_violation", 0xC0000005, 0x6472656C}, {L"heap_corruption", 0xC0000374, 0x6472656C},
      {L"keep_code", 0xE0000008, 0xE0000008},        {L"invalid_parameter", 0xC000000D, 0x6472656C},
      {L"pure_call", 0xC0000025, 0x6472656C},        {L"abort", 0x40000015, 0x6472656C},
      {L"stack_overflow", 0xC00000FD, 0x6472656C},
  };
  size_t runs = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.kind)));
    const ProgramRun run = Crash(c.kind);
    ASSERT_TRUE(run.finished);
    if (sizeof(void*) == 8 && c.code == 0xC00000FD) {
      // wine64 (8.0) dispatches a stack overflow to no handler at all: it
      // ends the thread ("err:virtual:virtual_setup_exception stack
      // overflow", also in a bare program with a filter and a stack
      // guarantee). What is left to see is that the launcher still ends.
      EXPECT_EQ(runs, test::ReadChildRecords(reporter).size());
      continue;
    }
    EXPECT_EQ(c.exit_code, run.exit_code) << std::hex << run.exit_code;
    const std::vector<nlohmann::json> records = test::ReadChildRecords(reporter);
    ASSERT_EQ(++runs, records.size());
    const nlohmann::json& record = records.back();
    const std::string command = record["cmdline"].get<std::string>();
    EXPECT_EQ(0u, command.find("/crash:")) << command;
    const nlohmann::json& crash = record["crash"];
    EXPECT_TRUE(crash["parsed"].get<bool>());
    EXPECT_EQ(c.code, crash.value("code", 0u)) << std::hex << crash.value("code", 0u);
    // The inherited handle is the launcher's own process.
    EXPECT_EQ(crash["pid"], crash["process_id_of_handle"]);
    EXPECT_EQ("1084305217", record["env"]["crash_report_app_id"]);
    EXPECT_EQ("crashim_app", record["env"]["crash_report_app_name"]);
    EXPECT_EQ("4.5.6", record["env"]["crash_report_app_version"]);
    // At the entry, before any client start, the device identity is not
    // known yet.
    EXPECT_EQ("", record["env"].value("crash_report_device_id", std::string()));
    EXPECT_EQ("", record["env"].value("crash_report_user_id", std::string()));
  }

  // Once the client's start has been tried, a crash carries it.
  ASSERT_TRUE(Crash(L"exit:access_violation").finished);
  const std::vector<nlohmann::json> records = test::ReadChildRecords(reporter);
  ASSERT_EQ(runs + 1, records.size());
  const std::string device = records.back()["env"].value("crash_report_device_id", std::string());
  EXPECT_EQ(DeviceIdText(), device);
  EXPECT_EQ(32u, device.size());
  EXPECT_EQ(device, records.back()["env"]["crash_report_user_id"]);
  // By then the handler's thread waits already (at the entry it was made at
  // the crash).
  if (sizeof(void*) == 4) {
    const ProgramRun overflow = Crash(L"exit:stack_overflow");
    ASSERT_TRUE(overflow.finished);
    EXPECT_EQ(0x6472656Cu, overflow.exit_code) << std::hex << overflow.exit_code;
    EXPECT_EQ(0xC00000FDu, test::ReadChildRecords(reporter).back()["crash"].value("code", 0u));
  }

  // Two threads fault at once, one holding the heap's lock: reporter reached
  // or not, the launcher ends with the crash code within 60 s, every time.
  for (int i = 0; i < 5; ++i) {
    const DWORD start = GetTickCount();
    const ProgramRun two = Crash(L"two_threads");
    EXPECT_TRUE(two.finished && two.exit_code == 0x6472656Cu) << std::hex << two.exit_code;
    EXPECT_LT(GetTickCount() - start, 60000u);
  }

  // A reporter that never signals holds the launcher for 60 s, no longer.
  ASSERT_TRUE(test::PlaceTestChild(
      reporter, nlohmann::json({{"read_crash", true}, {"never_signal", true}}).dump()));
  DWORD begin = GetTickCount();
  ProgramRun run = Crash(L"access_violation");
  const DWORD waited = GetTickCount() - begin;
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0x6472656Cu, run.exit_code);
  EXPECT_GE(waited, 59000u);
  EXPECT_LT(waited, 90000u);

  // Without a reporter the launcher still ends, with the crash code.
  DeleteFile(reporter, false);
  begin = GetTickCount();
  run = Crash(L"access_violation");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0x6472656Cu, run.exit_code);
  EXPECT_LT(GetTickCount() - begin, 30000u);
}

TEST_F(CrashScenarioTest, DisplayVersionThatLeavesTheTreeIsNoReporterDirectory) {
  // The uninstall entry names a directory beside the install tree: the
  // reporter there is never started, the launcher's own is.
  const FilePath outside = root_.DirName().Append(L"crash_outside");
  const FilePath planted = outside.Append(L"drel_crash_reporter.exe");
  const FilePath own = root_.Append(L"drel_crash_reporter.exe");
  ASSERT_TRUE(test::PlaceTestChild(planted, R"({"read_crash":true})"));
  ASSERT_TRUE(test::PlaceTestChild(own, R"({"read_crash":true})"));
  SetDisplayVersion(L"..\\crash_outside");

  const ProgramRun run = Crash(L"access_violation");

  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0x6472656Cu, run.exit_code);
  EXPECT_TRUE(test::ReadChildRecords(planted).empty());
  EXPECT_EQ(1u, test::ReadChildRecords(own).size());
  DeleteFile(outside, true);
}

TEST_F(CrashScenarioTest, ShippedLauncherHasNoTrigger) {
  std::string shipped;
  ASSERT_TRUE(ReadFileToString(FromBuildPath(CORVANE_SHIPPED_LAUNCHER), &shipped));
  std::string crash;
  ASSERT_TRUE(ReadFileToString(FromBuildPath(CORVANE_CRASH_LAUNCHER), &crash));
  EXPECT_NE(std::string::npos, crash.find("CORVANE_TEST_CRASH"));
  EXPECT_EQ(std::string::npos, shipped.find("CORVANE_TEST_CRASH"));
}

}  // namespace
}  // namespace scenario
}  // namespace corvane
