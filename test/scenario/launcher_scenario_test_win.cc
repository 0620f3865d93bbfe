// The real launcher program in temporary install trees: the test child plays
// the client, the loopback collector plays the report service. Each case
// checks the exit code, what the client was started with, and the exact
// report bodies the collector received.

#include <cstdlib>
#include <memory>

#include "base/win/scoped_handle.h"
#include "test/scenario/launcher_scenario_fixture.h"

namespace corvane {
namespace scenario {
namespace {

// The launcher reorders what it forwards: switches first, in the order given and lowercased (so
// --Zed=2 becomes --zed=2), with "/x" counted as a switch, then the loose words bar and baz in
// their own order.
TEST_F(LauncherScenarioTest, ForwardsSwitchesAndReportsTheLaunch) {
  WriteConfig({{"cur_path", version_}});
  const FilePath client = InstallChild(CurDir(), kClientExe);
  // The mark is taken before the run, so the reports checked afterwards are only those this run
  // sent; every test here takes a fresh mark before each launcher run.
  const int64_t mark = CollectorMark();

  const ProgramRun run = RunLauncher(L"--foo=1 bar --Zed=2 /x baz", DialogAction::kFail);

  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0u, run.exit_code);
  EXPECT_TRUE(run.dialogs.empty());
  const std::vector<nlohmann::json> starts = test::ReadChildRecords(client);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ((std::vector<std::string>{"--foo=1", "--zed=2", "/x", "bar", "baz"}),
            ArgsAfterProgram(starts[0]));
  // The child may report its directory with trailing separators. They are trimmed, and the
  // comparison ignores ASCII case, because Windows paths name the same directory in any case.
  std::string cwd = starts[0]["cwd"].get<std::string>();
  while (!cwd.empty() && cwd.back() == '\\') cwd.pop_back();
  EXPECT_TRUE(EqualsCaseInsensitiveASCII(CurDir().AsUTF8Unsafe(), cwd)) << cwd;
  ExpectLaunchReports(mark, version_, BaseParams(version_));
}

TEST_F(LauncherScenarioTest, RunningClientGetsAppRunningAndNoUpdateRuns) {
  RunningClient running(root_.Append(L"elsewhere"));
  ASSERT_TRUE(running.running());
  WriteConfig({{"cur_path", version_}, {"need_update", true}, {"new_path", "10.0.0"}});
  const FilePath client = InstallChild(CurDir(), kClientExe);
  const int64_t mark = CollectorMark();

  const ProgramRun run = RunLauncher(L"--from=shortcut loose", DialogAction::kFail);

  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0u, run.exit_code);
  const std::vector<nlohmann::json> starts = test::ReadChildRecords(client);
  ASSERT_EQ(1u, starts.size());
  // --app_running is placed after the forwarded switches and before the loose word, following the
  // same switches-then-words order as the first test.
  EXPECT_EQ((std::vector<std::string>{"--from=shortcut", "--app_running", "loose"}),
            ArgsAfterProgram(starts[0]));
  nlohmann::json params = BaseParams(version_);
  params["need_update"] = 1;
  params["new_app_version"] = "10.0.0";
  ExpectLaunchReports(mark, version_, params);
}

// Three objects hold the instance lock's name. Only a mutex, whether we can open it or not, makes
// the launcher end with 2, start no client and send no report. An event under the name leaves the
// launch running normally.
TEST_F(LauncherScenarioTest, OnlyAMutexHoldsTheLock) {
  enum class Holder { kLauncher, kElevatedLauncher, kEventOfTheName };
  const struct {
    const char* name;
    Holder holder;
  } kCases[] = {
      {"held", Holder::kLauncher},
      // Its DACL refuses us: what an elevated launcher's lock looks like.
      {"refused", Holder::kElevatedLauncher},
      // Anyone can make one: it holds nothing, and the launch goes on.
      {"name taken by an event", Holder::kEventOfTheName},
  };
  WriteConfig({{"cur_path", version_}});
  const FilePath client = InstallChild(CurDir(), kClientExe);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // held is true for both mutex cases; only the event case lets the launch go on.
    const bool held = c.holder != Holder::kEventOfTheName;
    // Both holders are declared inside the loop, so each case's mutex or event is released before
    // the next case creates its own under the same name.
    std::unique_ptr<HeldMutex> lock;
    win::ScopedHandle event;
    if (c.holder == Holder::kEventOfTheName) {
      // The event is manual-reset and unsignaled. Win32 refuses to create a mutex under a name an
      // event already uses rather than handing back the event, and the test expects the launcher
      // to carry on past that.
      event.Set(CreateEventW(nullptr, TRUE, FALSE, kInstanceLock.c_str()));
      ASSERT_TRUE(event.IsValid());
    } else {
      lock = std::make_unique<HeldMutex>(kInstanceLock, c.holder == Holder::kElevatedLauncher);
      ASSERT_TRUE(lock->valid());
    }
    const int64_t mark = CollectorMark();

    const ProgramRun run = RunLauncher(L"", DialogAction::kFail);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(held ? 2u : 0u, run.exit_code);
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_EQ(held ? 0u : 1u, test::ReadChildRecords(client).size());
    EXPECT_EQ(held, ReportsSince(mark, version_).empty());
  }
}

// One unreadable-configuration case, and what the launcher must report for it.
struct ConfigCase {
  const char* name;
  // nullptr: no configuration file at all.
  const char* text;
  // The single code expected in the report's error_codes, for example 1003 for a missing file.
  int code;
  // Whether the current version survives into the report.
  bool reports_version;
  // Held open without sharing while the launcher runs.
  bool locked;
};

// Every case ends the same way: exit code 3, one dialog with one button, and no client start. The
// cases differ only in the error code and in whether the version reaches the report.
TEST_F(LauncherScenarioTest, UnreadableConfigurationShowsDialogReportsAndEndsWithThree) {
  const std::string cur_path_member = "\"cur_path\":\"" + version_ + "\"";
  // This text is valid JSON but is refused with 1010. Because cur_path was parsed, the case
  // reports the version and need_update 1, while the other cases report an empty version.
  const std::string schema_broken = "{" + cur_path_member + ",\"need_update\":true}";
  const std::string readable = "{" + cur_path_member + "}";
  // Larger than any configuration can be: refused unread, never parsed.
  const std::string huge =
      "{" + cur_path_member + ",\"pad\":\"" + std::string(5 * 1024 * 1024, 'x') + "\"}";
  // In order, the codes are 1003 for a missing file, 1 for text that is not JSON, 1010 for the
  // schema, 1002 for a locked file and 1001 for an oversized file.
  const ConfigCase cases[] = {
      {"missing", nullptr, 1003, false, false},
      {"not json", "{\"cur_path\": ", 1, false, false},
      {"schema", schema_broken.c_str(), 1010, true, false},
      {"locked", readable.c_str(), 1002, false, true},
      {"too large", huge.c_str(), 1001, false, false},
  };
  const FilePath client = InstallChild(CurDir(), kClientExe);
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The configuration is deleted at the start of each case, so "missing" really has no file and
    // every other case reads only its own text.
    DeleteFile(root_.Append(L"launcher_config.json"), false);
    if (c.text) WriteConfigText(c.text);
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.locked) {
      // Share mode 0 means no other open of the file succeeds while this handle lives. The handle
      // is closed right after the run, so the next case can delete the file.
      lock = CreateFileW(root_.Append(L"launcher_config.json").value().c_str(), GENERIC_READ, 0,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    }
    const int64_t mark = CollectorMark();

    const ProgramRun run = RunLauncher(L"", DialogAction::kClose);
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(3u, run.exit_code);
    ASSERT_EQ(1u, run.dialogs.size());
    EXPECT_FALSE(run.dialogs[0].caption.empty());
    EXPECT_FALSE(run.dialogs[0].text.empty());
    // The dialog tells what the read met.
    if (c.locked) {
      EXPECT_NE(std::wstring::npos, run.dialogs[0].text.find(L"File locked."));
    }
    // The 1001 code identifies the oversized case, whose dialog must say the file is too large.
    if (c.code == 1001) {
      EXPECT_NE(std::wstring::npos, run.dialogs[0].text.find(L"File too large."));
    }
    EXPECT_EQ(1u, run.dialogs[0].buttons.size());
    EXPECT_TRUE(test::ReadChildRecords(client).empty());

    const std::string version = c.reports_version ? version_ : "";
    nlohmann::json params = BaseParams(version);
    params["is_init_success"] = 0;
    params["is_launch_success"] = 0;
    params["extra_info"] = "";  // no launch, no widget note
    params["error_codes"] = "[" + std::to_string(c.code) + "]";
    // Across these tests, a dialog dismissed with kClose is reported as 3, one answered with
    // kPressOk as 2, and a run with no dialog as 0.
    params["user_btn_choice"] = 3;
    if (c.reports_version) params["need_update"] = 1;
    ExpectLaunchReports(mark, version, params);
  }
}

// The client's exit decides the launch. A missing library, an access violation or a fast fail
// counts as failure, and the last two append their exit code in hex to extra_info. Ordinary exits
// with 1 or with 0xFFFFFFFF count as success.
TEST_F(LauncherScenarioTest, EarlyDeathOfTheClientDecidesTheLaunch) {
  struct Case {
    const char* name;
    nlohmann::json control;
    bool failed;
    const char* extra_info;
  };
  const Case kCases[] = {
      {"missing library", {{"exit_code", kStatusDllNotFound}}, true, ""},
      {"access violation", {{"crash", true}}, true, "[client exit code:0xC0000005]"},
      {"fast fail", {{"exit_code", 0xC0000409u}}, true, "[client exit code:0xC0000409]"},
      {"normal exit", {{"exit_code", 1}}, false, ""},
      {"exit(-1)", {{"exit_code", 0xFFFFFFFFu}}, false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteConfig({{"cur_path", version_}});
    const FilePath client = InstallChild(CurDir(), kClientExe, c.control);
    const int64_t mark = CollectorMark();

    const ProgramRun run = RunLauncher(L"", DialogAction::kPressOk);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exit_code);
    EXPECT_EQ(1u, test::ReadChildRecords(client).size());
    ASSERT_EQ(c.failed ? 1u : 0u, run.dialogs.size());
    if (c.failed) {
      EXPECT_EQ(1u, run.dialogs[0].buttons.size());
    }

    nlohmann::json params = BaseParams(version_);
    if (c.failed) {
      // The report is read first only to take its win_error_codes, whose value depends on the
      // thread's last error. That value is copied into the expected params, so every other field
      // still compares exactly.
      const std::vector<nlohmann::json> reports = ReportsSince(mark, version_);
      ASSERT_FALSE(reports.empty());
      // The start itself succeeded; whatever the thread's last error held
      // then is recorded, one value.
      const nlohmann::json win_errors = nlohmann::json::parse(
          reports[0]["parsed_params"].value("win_error_codes", std::string()), nullptr, false);
      ASSERT_TRUE(win_errors.is_array());
      ASSERT_EQ(1u, win_errors.size());
      params["is_launch_success"] = 0;
      params["error_codes"] = "[2001]";
      params["win_error_codes"] = Compact(win_errors);
      params["user_btn_choice"] = 2;
      params["extra_info"] = std::string(kNoWidgetNote) + c.extra_info;
    }
    ExpectLaunchReports(mark, version_, params);
    // Each case reinstalls the client under the same path. Deleting its record file makes the next
    // case's single-start check count only its own start.
    ASSERT_TRUE(DeleteFile(client.ReplaceExtension(L".record.jsonl"), false));
  }
}

// The fake box's title is the client executable's name plus a suffix. The launcher is expected to
// collect it into sys_error and report the launch as failed.
TEST_F(LauncherScenarioTest, LoaderErrorBoxOfTheClientIsCollected) {
  // Only a Chinese-language system titles its loader error box like this;
  // the test shows a window of that shape itself.
  test::FakeLoaderErrorBox box(std::wstring(kClientExe) + L" - \u7cfb\u7edf\u9519\u8bef",
                               L"The code can't run: tavrin.dll was not found.");
  ASSERT_TRUE(box.valid());
  WriteConfig({{"cur_path", version_}});
  InstallChild(CurDir(), kClientExe);
  const int64_t mark = CollectorMark();

  const ProgramRun run = RunLauncher(L"", DialogAction::kClose);

  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0u, run.exit_code);
  EXPECT_EQ(1u, run.dialogs.size());
  const std::vector<nlohmann::json> reports = ReportsSince(mark, version_);
  ASSERT_FALSE(reports.empty());
  nlohmann::json params = BaseParams(version_);
  params["is_launch_success"] = 0;
  params["error_codes"] = "[2001]";
  params["win_error_codes"] = reports[0]["parsed_params"]["win_error_codes"];
  // sys_error keeps the executable's name from the title and drops the suffix. It joins the name
  // to the box text with ':' and strips spaces and the apostrophe, so "The code can't run:
  // tavrin.dll was not found." becomes "Thecodecantrun:tavrin.dllwasnotfound.".
  params["sys_error"] = "[scenarioim.exe:Thecodecantrun:tavrin.dllwasnotfound.]";
  params["user_btn_choice"] = 3;
  ExpectLaunchReports(mark, version_, params);
}

struct MissingExeCase {
  const wchar_t* arguments;
  bool autorun;
};

TEST_F(LauncherScenarioTest, MissingMainExecutableRecordsBothCodes) {
  const MissingExeCase cases[] = {{L"", false}, {L"--autorun", true}};
  WriteConfig({{"cur_path", version_}});
  // The version directory exists but holds no client, so the start fails with Win32 error 2 (file
  // not found), and both 2001 and 2000 are recorded.
  CreateDirectory(CurDir());
  for (const MissingExeCase& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.arguments));
    const int64_t mark = CollectorMark();

    const ProgramRun run =
        RunLauncher(c.arguments, c.autorun ? DialogAction::kFail : DialogAction::kPressOk);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exit_code);
    // An autorun launch never shows the dialog.
    EXPECT_EQ(c.autorun ? 0u : 1u, run.dialogs.size());
    nlohmann::json params = BaseParams(version_);
    params["is_auto_run"] = c.autorun ? 1 : 0;
    params["is_launch_success"] = 0;
    params["error_codes"] = "[2001,2000]";
    params["win_error_codes"] = "[2]";
    // Autorun shows no dialog, so no button choice is recorded (0); the interactive run presses OK
    // (2).
    params["user_btn_choice"] = c.autorun ? 0 : 2;
    ExpectLaunchReports(mark, version_, params);
  }
}

// --custom_go starts the custom executable instead of the main one, passes that switch on to it,
// and reports an ordinary successful launch.
TEST_F(LauncherScenarioTest, CustomLaunchStartsTheCustomExecutable) {
  WriteConfig({{"cur_path", version_}});
  const FilePath main = InstallChild(CurDir(), kClientExe);
  const FilePath custom = InstallChild(CurDir(), kCustomExe);
  const int64_t mark = CollectorMark();

  const ProgramRun run = RunLauncher(L"--custom_go", DialogAction::kFail);

  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0u, run.exit_code);
  EXPECT_TRUE(test::ReadChildRecords(main).empty());
  const std::vector<nlohmann::json> starts = test::ReadChildRecords(custom);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(std::vector<std::string>{"--custom_go"}, ArgsAfterProgram(starts[0]));
  ExpectLaunchReports(mark, version_, BaseParams(version_));
}

// The current version's directory is empty, so the waiting version's client is started, still with
// --app_running. Because that start is not the current version's, is_launch_success stays 0.
TEST_F(LauncherScenarioTest, MissingCurrentExecutableRunsTheWaitingVersion) {
  // A running client keeps the version switch from running now.
  RunningClient running(root_.Append(L"elsewhere"));
  ASSERT_TRUE(running.running());
  const std::string next = version_ + "-next";
  WriteConfig({{"cur_path", version_}, {"need_update", true}, {"new_path", next}});
  CreateDirectory(CurDir());
  const FilePath next_client = InstallChild(VersionDir(next), kClientExe);
  const int64_t mark = CollectorMark();

  const ProgramRun run = RunLauncher(L"", DialogAction::kFail);

  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0u, run.exit_code);
  EXPECT_TRUE(run.dialogs.empty());
  const std::vector<nlohmann::json> starts = test::ReadChildRecords(next_client);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(std::vector<std::string>{"--app_running"}, ArgsAfterProgram(starts[0]));
  nlohmann::json params = BaseParams(version_);
  params["need_update"] = 1;
  params["new_app_version"] = next;
  // That start is not the current version's: the record keeps its value.
  params["is_launch_success"] = 0;
  ExpectLaunchReports(mark, version_, params);
}

// A binary-update record under LocalAppData makes the report's cur_bin_update_version join its two
// fields with '_', so "7.7.7" and "3" give "7.7.7_3".
TEST_F(LauncherScenarioTest, BinaryUpdateRecordNamesTheReportedVersion) {
  FilePath local;
  ASSERT_TRUE(GetPath(DIR_LOCAL_APP_DATA, &local));
  const FilePath record_dir = local.Append(L"Quorlix").Append(L"corvane_local_6383");
  ASSERT_TRUE(CreateDirectory(record_dir));
  const FilePath record = record_dir.Append(L"bin_update_local.json");
  ASSERT_TRUE(WriteFile(record, std::string("{\"bin_update_app_version\":\"7.7.7\","
                                            "\"bin_update_file_version\":\"3\"}")));
  WriteConfig({{"cur_path", version_}});
  InstallChild(CurDir(), kClientExe);
  const int64_t mark = CollectorMark();

  const ProgramRun run = RunLauncher(L"", DialogAction::kFail);
  // The record is removed right after the run so it cannot reach other tests' reports.
  DeleteFile(record, false);

  ASSERT_TRUE(run.finished);
  nlohmann::json params = BaseParams(version_);
  params["cur_bin_update_version"] = "7.7.7_3";
  ExpectLaunchReports(mark, version_, params);
}

// All three flags are written before the first run. Each run shows a dialog, starts no client, and
// must have removed that step's flag. It reports is_lost_file with the step's code followed by
// 2009, and the flag's text as extra_info.
TEST_F(LauncherScenarioTest, FlagFilesAreConsumedInOrder) {
  FilePath temp;
  ASSERT_TRUE(GetTempDir(&temp));
  const FilePath flags = temp.Append(UTF8ToWide(kProductShortName));
  ASSERT_TRUE(CreateDirectory(flags));
  const FilePath install_flag = flags.Append(L"install_check_file_failed.flag");
  const FilePath display_flag = flags.Append(std::wstring(kDisplayExe) + L".flag");
  const FilePath client_flag = flags.Append(std::wstring(kClientExe) + L".flag");
  const FilePath checking_flag = flags.Append(L"checking_file.flag");
  ASSERT_TRUE(WriteFile(install_flag, std::string("[install check failed]")));
  ASSERT_TRUE(WriteFile(display_flag, std::string("[display exe lost]")));
  ASSERT_TRUE(WriteFile(client_flag, std::string("[client exe lost]")));
  WriteConfig({{"cur_path", version_}});
  const FilePath client = InstallChild(CurDir(), kClientExe);

  struct Step {
    const char* flag_text;
    int code;
    const FilePath* consumed;
  };
  const Step steps[] = {
      {"[install check failed]", 2011, &install_flag},
      {"[display exe lost]", 2004, &display_flag},
      {"[client exe lost]", 2004, &client_flag},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.flag_text);
    const int64_t mark = CollectorMark();
    const ProgramRun run = RunLauncher(L"", DialogAction::kClose);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exit_code);
    EXPECT_EQ(1u, run.dialogs.size());
    EXPECT_FALSE(PathExists(*step.consumed));
    EXPECT_TRUE(test::ReadChildRecords(client).empty());
    nlohmann::json params = BaseParams(version_);
    params["is_launch_success"] = 0;
    params["is_lost_file"] = 1;
    params["error_codes"] = "[" + std::to_string(step.code) + ",2009]";
    params["extra_info"] = step.flag_text;
    params["user_btn_choice"] = 3;
    ExpectLaunchReports(mark, version_, params);
  }

  // The checking flag is only noted, and the launch goes on.
  ASSERT_TRUE(WriteFile(checking_flag, std::string("checking")));
  const int64_t mark = CollectorMark();
  const ProgramRun run = RunLauncher(L"", DialogAction::kFail);
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(run.dialogs.empty());
  EXPECT_TRUE(PathExists(checking_flag));
  EXPECT_EQ(1u, test::ReadChildRecords(client).size());
  nlohmann::json params = BaseParams(version_);
  params["extra_info"] = std::string("[crash reporter checking file]") + kNoWidgetNote;
  ExpectLaunchReports(mark, version_, params);
  DeleteFile(checking_flag, false);
}

// Twenty launchers start at once. Exactly one exits 0 and starts the client, and the other
// nineteen exit 2, as for a held lock in the test above. Since locked-out runs send no report,
// both expected reports come from the one that started.
TEST_F(LauncherScenarioTest, TwentyLaunchersAtOnceStartOneClient) {
  WriteConfig({{"cur_path", version_}});
  // Up past the lock holder's 3 s check, so that the others see it held.
  const FilePath client = InstallChild(CurDir(), kClientExe, {{"delay_ms", 6000}});
  const int64_t mark = CollectorMark();
  constexpr int kLaunchers = 20;
  std::vector<HANDLE> processes;
  for (int i = 0; i < kLaunchers; ++i) {
    processes.push_back(StartProgram(L"\"" + LauncherPath().value() + L"\"", root_));
    ASSERT_TRUE(processes.back());
  }
  // The wait needs every handle signaled (bWaitAll TRUE) within 120 s; 20 handles is within the
  // Win32 limit of 64 per wait.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(kLaunchers, processes.data(), TRUE, 120000));
  int started = 0;
  int locked_out = 0;
  for (HANDLE process : processes) {
    // The value starts at 1, so a failed GetExitCodeProcess counts as neither started nor locked
    // out.
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    if (code == 0) ++started;
    if (code == 2) ++locked_out;
    CloseHandle(process);
  }
  EXPECT_EQ(1, started);
  EXPECT_EQ(kLaunchers - 1, locked_out);
  EXPECT_EQ(1u, test::ReadChildRecords(client).size());
  EXPECT_EQ(2u, ReportsSince(mark, version_).size());

  // Nothing is left held: the next launcher runs.
  const ProgramRun run = RunLauncher(L"", DialogAction::kFail);
  EXPECT_EQ(0u, run.exit_code);
}

// Report hosts that hold or flood the reports: each launcher ends within 30 s
// with 0, and one started 4 s after the first, its client gone by then,
// starts its own while the first still reports.
TEST_F(LauncherScenarioTest, MisbehavingReportHostHoldsNoLaunch) {
  // The collector's misbehaving listener must sit exactly 1000 above the scenario port. The test
  // stops at once if the environment disagrees.
  const char* port = std::getenv("CORVANE_COLLECTOR_MISBEHAVE_PORT");
  ASSERT_EQ(std::to_string(CORVANE_SCENARIO_COLLECTOR_PORT + 1000), port ? port : "");
  // The installed launcher is replaced by the build that reports to the misbehaving host, so
  // LauncherPath now runs that build.
  ASSERT_TRUE(CopyFile(FromBuildPath(CORVANE_MISBEHAVING_HOST_LAUNCHER), LauncherPath()));
  WriteConfig({{"cur_path", version_}});
  const FilePath mode_file = collector_dir_.Append(L"misbehave.json");
  // Silent in the TLS handshake or after the request, one byte a second, 50 MB.
  for (const char* mode : {"silent_accept", "silent", "trickle", "huge"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(WriteFile(mode_file, nlohmann::json({{"mode", mode}}).dump()));
    // A client delay of 3200 ms keeps the first client shorter than the 4000 ms gap, so it has
    // ended before the second launcher starts its own.
    const FilePath client = InstallChild(CurDir(), kClientExe, {{"delay_ms", 3200}});
    win::ScopedHandle launchers[2];
    for (win::ScopedHandle& launcher : launchers) {
      // Only the second element is not the array's first address, so only it waits 4 s before
      // starting.
      if (&launcher != launchers) Sleep(4000);
      launcher.Set(StartProgram(L"\"" + LauncherPath().value() + L"\"", root_));
      ASSERT_TRUE(launcher.IsValid());
    }
    for (win::ScopedHandle& launcher : launchers) {
      ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(launcher.Get(), 60000));
      DWORD code = 1;
      GetExitCodeProcess(launcher.Get(), &code);
      EXPECT_EQ(0u, code);
      // Only the creation and exit times are used. FILETIME counts 100 ns units, so 30 s is 30 ×
      // 10,000,000 units.
      FILETIME t[4];  // created, exited: 100 ns units
      GetProcessTimes(launcher.Get(), &t[0], &t[1], &t[2], &t[3]);
      const auto at = [&t](int i) {
        return uint64_t{t[i].dwHighDateTime} << 32 | t[i].dwLowDateTime;
      };
      EXPECT_LE(at(1) - at(0), 30 * 10000000ull);
    }
    // Each launcher must have started its own client, whatever the report host did, which gives
    // two starts per mode.
    EXPECT_EQ(2u, test::ReadChildRecords(client).size());
    // The record is cleared so the next mode's count of two covers only its own launchers.
    ASSERT_TRUE(DeleteFile(client.ReplaceExtension(L".record.jsonl"), false));
  }
  DeleteFile(mode_file, false);
}

}  // namespace
}  // namespace scenario
}  // namespace corvane
