// The real launcher shows the start-up animation while the client starts: the
// test child plays the client and signals the named event when "ready".

#include <map>

#include "launcher/animation/animation.h"
#include "test/scenario/launcher_scenario_fixture.h"
#include "test/support/webp_builder.h"

namespace corvane {
namespace scenario {
namespace {

class AnimationScenarioTest : public LauncherScenarioTest {
 protected:
  void WritePicture(const std::string& picture, const std::string& config) {
    const FilePath folder = CurDir().Append(L"startup_animation");
    ASSERT_TRUE(CreateDirectory(folder));
    ASSERT_TRUE(WriteFile(folder.Append(L"animation.webp"), picture));
    if (!config.empty()) {
      ASSERT_TRUE(WriteFile(folder.Append(L"config.json"), config));
    }
  }

  // 64 x 32, two frames of 100 ms.
  static std::string TwoFramePicture() {
    return test::BuildAnimatedWebP(64, 32,
                                   {test::TestPatternFrame(64, 32, 0x6496C8, 100),
                                    test::TestPatternFrame(64, 32, 0xC86496, 100)});
  }

  // The params of every animation report after |mark|, with the header.
  std::vector<nlohmann::json> AnimationReports(int64_t mark) const {
    std::vector<nlohmann::json> reports;
    for (const nlohmann::json& record :
         ReadCollectorRequests(collector_dir_, kAnimationResultEvent)) {
      if (record.value("seq", static_cast<int64_t>(-1)) <= mark) continue;
      reports.push_back(nlohmann::json::parse(record["body"].get<std::string>(), nullptr, false));
    }
    return reports;
  }
};

TEST_F(AnimationScenarioTest, ShownUntilTheClientIsReadyOrGoneThenReported) {
  const nlohmann::json kReady = {{"signal_event", WideToUTF8(kAnimationEventName)},
                                 {"signal_after_ms", 1500},
                                 {"delay_ms", 1000}};
  const nlohmann::json kSwitch = {{"need_update", true}, {"new_path", "10.0.0"}};
  const nlohmann::json kDies = {{"exit_code", 0xC0000135u}};
  const struct {
    const char* name;
    nlohmann::json config;   // beside cur_path
    nlohmann::json updater;  // its control
    nlohmann::json control;  // the client that starts last
    bool in_new_version;     // that client is the new version's (else a switched one dies)
    const wchar_t* arguments;
    DialogAction action;
    DWORD min_ms;  // how long the run must have taken
    const char* error_codes;
  } kCases[] = {
      // clang-format off
      {"ready after 1.5 s", {}, {}, kReady, false, L"", DialogAction::kFail, 1500, "[]"},
      // A client that dies at once ends the topmost splash: the check and the
      // dialog follow without the watcher's 30 s.
      {"dies at once", {}, {}, kDies, false, L"", DialogAction::kPressOk, 0, "[2001]"},
      // Up from the click through the updater (its after-launch run: at once) until ready.
      {"switch, updater 3 s", kSwitch, {{"runs", {{{"delay_ms", 3000}}}}}, kReady, true, L"",
       DialogAction::kFail, 4500, "[]"},
      // The new client dies: the same splash stays for the current version.
      {"switched client dies", kSwitch, {{"delay_ms", 500}}, kReady, false, L"",
       DialogAction::kFail, 2000, "[2001,3003]"},
      {"binary update", {{"need_bin_update", true}}, {{"delay_ms", 1000}}, kReady, false, L"",
       DialogAction::kFail, 2500, "[]"},
      {"autorun, switch waiting", kSwitch, {{"delay_ms", 500}}, kReady, true, L"--autorun",
       DialogAction::kFail, 0, "[]"},
      // clang-format on
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const FilePath new_dir = VersionDir("10.0.0");
    DeleteFile(CurDir(), true);
    // The last row's after-launch updater may still be running.
    for (int i = 0; i < 100 && !DeleteFile(new_dir, true); ++i) Sleep(50);
    nlohmann::json config = c.config;
    config["cur_path"] = version_;
    WriteConfig(config);
    WritePicture(TwoFramePicture(), R"({"window_width":64,"window_height":32,"topmost":true})");
    const FilePath client =
        InstallChild(c.in_new_version ? new_dir : CurDir(), kClientExe, c.control);
    // The current version's updater runs the binary update, or the rollback.
    const bool binary = c.config.contains("need_bin_update");
    if (!binary && !c.in_new_version) InstallChild(new_dir, kClientExe, kDies);
    InstallChild(CurDir(), L"corvane_updater.exe", binary ? c.updater : nlohmann::json::object());
    if (!binary) InstallChild(new_dir, L"corvane_updater.exe", c.updater);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\scenarioim");
    const int64_t mark = CollectorMark();

    const DWORD begin = GetTickCount();
    const ProgramRun run = RunLauncher(c.arguments, c.action);
    const DWORD elapsed = GetTickCount() - begin;

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exit_code);
    const auto starts = test::ReadChildRecords(client);
    ASSERT_EQ(1u, starts.size());
    const std::vector<std::string> args = ArgsAfterProgram(starts[0]);
    EXPECT_EQ(c.in_new_version, !args.empty() && args.back() == "--update_launch");
    EXPECT_EQ(c.action == DialogAction::kFail ? 0u : 1u, run.dialogs.size());
    EXPECT_GE(elapsed, c.min_ms);
    EXPECT_LT(elapsed, 15000u);
    const std::vector<nlohmann::json> reports = AnimationReports(mark);
    const bool splash = *c.arguments == L'\0';  // not on autorun
    ASSERT_EQ(splash ? 1u : 0u, reports.size());
    EXPECT_TRUE(splash || run.splash_first_ms == 0) << run.splash_first_ms;
    if (!splash) continue;
    if (c.control.contains("signal_after_ms")) {
      // On screen within a second of the click, and until the client is ready.
      EXPECT_NEAR(run.splash_first_ms, run.started_ms + 500, 500);
      EXPECT_GE(run.splash_last_ms, starts[0]["time_ms"].get<int64_t>() + 1300);
    }
    EXPECT_EQ(R"({"error":"","success":true})", reports[0]["events"][0]["params"]);
    EXPECT_EQ("", reports[0]["header"]["app_version"]);
    EXPECT_EQ(kProductAppId, reports[0]["header"]["app_id"]);
    wchar_t show_time[32] = {};
    DWORD size = sizeof(show_time);
    ASSERT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\scenarioim", L"StartupWindowShowTime",
                           RRF_RT_REG_SZ, nullptr, show_time, &size));
    EXPECT_GT(std::stoll(show_time), 0);
    const std::vector<nlohmann::json> launches = ReportsSince(mark, version_);
    ASSERT_FALSE(launches.empty());
    EXPECT_EQ(c.error_codes, launches[0]["parsed_params"].value("error_codes", std::string()));
    if (c.action == DialogAction::kFail && c.config.is_null())
      ExpectLaunchReports(mark, version_, BaseParams(version_));
  }
}

TEST_F(AnimationScenarioTest, BrokenPictureOrConfigIsReportedAndTheClientStarts) {
  const struct {
    const char* name;
    std::string config;
    const char* params;
  } kCases[] = {
      {"not a picture", R"({"window_width":64,"window_height":32})",
       R"({"error":"WebPAnimDecoderNew failed","success":false})"},
      {"no config", "", R"({"error":"load config error.","success":false})"},
      {"canvas 16000 x 16000", R"({"window_width":64,"window_height":32})",
       R"({"error":"WebPAnimDecoderNew failed","success":false})"},
      {"file over the bound", R"({"window_width":64,"window_height":32})",
       R"({"error":"ReadAnimationFile failed","success":false})"},
  };
  const std::string small = TwoFramePicture();
  const std::map<std::string, std::string> kPictures = {
      {"canvas 16000 x 16000", test::WithCanvasSize(small, 16000, 16000)},
      {"file over the bound", small + std::string(kMaxAnimationFileBytes, '\0')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DeleteFile(CurDir(), true);
    WriteConfig({{"cur_path", version_}});
    const FilePath client = InstallChild(CurDir(), kClientExe);
    const auto picture = kPictures.find(c.name);
    WritePicture(picture == kPictures.end() ? "RIFF junk, not a picture" : picture->second,
                 c.config);
    const int64_t mark = CollectorMark();

    const ProgramRun run = RunLauncher(L"", DialogAction::kFail);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exit_code);
    EXPECT_EQ(1u, test::ReadChildRecords(client).size());
    const std::vector<nlohmann::json> reports = AnimationReports(mark);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(c.params, reports[0]["events"][0]["params"]);
    ExpectLaunchReports(mark, version_, BaseParams(version_));
  }
}

}  // namespace
}  // namespace scenario
}  // namespace corvane
