/*
 * Keeps the process-wide launch record, turns it into report parameters and chooses which events
 * carry them. ReportLaunchResult() ends the flow: it completes the crash-report identity, fills
 * the bin update version from the shell config, builds the parameters once and sends them with
 * each chosen event. The crash identity may be started earlier on a detached thread; a once flag
 * makes that thread and the report share a single attempt.
 */
#include "launcher/launch_result.h"

#include <mutex>
#include <thread>
#include <utility>

#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "data_reporter/ulmet_reporter.h"
#include "launcher/base_launcher.h"
#include "launcher/launcher_constants.h"
#include "launcher/local_product_dir.h"
#include "utils/crash_handler.h"

namespace corvane {

namespace {

// Static lifetime: exists before the entry runs and is never cleared.
LaunchResult g_launch_result;

int AsInt(bool value) { return value ? 1 : 0; }

// Compact, raw UTF-8; text that is not valid UTF-8 is replaced rather than
// thrown over.
std::string DumpCompact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename T>
std::string CodesToJson(const std::vector<T>& codes) {
  nlohmann::json array = nlohmann::json::array();
  for (T code : codes) array.push_back(code);
  return DumpCompact(array);
}

}  // namespace

const char kLaunchCompleteEvent[] = "shell_launcher_launch_complete";
const char kLauncherApiResultEvent[] = "shell_launcher_api_result";
const char kLegacyLaunchCompleteEvent[] = "launcher_launch_complete";

LaunchResult::LaunchResult() = default;
LaunchResult::~LaunchResult() = default;
LaunchResult::LaunchResult(const LaunchResult&) = default;
LaunchResult& LaunchResult::operator=(const LaunchResult&) = default;

// Digits are appended with no separator, so they join whatever text the note already ends with.
void LaunchResult::AppendSignedNote(long long number) { extra_info += NumberToString(number); }

void LaunchResult::AppendUnsignedNote(unsigned long long number) {
  extra_info += NumberToString(number);
}

// Every writer in the run shares this one record; nothing here locks it.
LaunchResult& GetLaunchResult() { return g_launch_result; }

std::string CodesToJsonText(const std::vector<int32_t>& codes) { return CodesToJson(codes); }

std::string CodesToJsonText(const std::vector<uint32_t>& codes) { return CodesToJson(codes); }

// Depends only on its arguments: every flag becomes 0 or 1, and wide strings are converted to
// UTF-8.
nlohmann::json BuildLaunchResultParams(const LaunchResult& result, int app_id,
                                       const std::vector<int32_t>& constants_error_codes) {
  nlohmann::json params = nlohmann::json::object();
  params["is_auto_run"] = AsInt(result.is_auto_run);
  params["is_init_success"] = AsInt(result.is_init_success);
  params["need_update"] = AsInt(result.need_update);
  params["is_update"] = AsInt(result.is_update);
  params["is_launch_success"] = AsInt(result.is_launch_success);
  params["is_update_success"] = AsInt(result.is_update_success);
  params["error_codes"] = CodesToJsonText(result.error_codes);
  params["win_error_codes"] = CodesToJsonText(result.win_error_codes);
  params["h_result_codes"] = CodesToJsonText(result.h_result_codes);
  params["app_id"] = app_id;
  params["cur_app_version"] = WideToUTF8(result.cur_app_version);
  params["new_app_version"] = WideToUTF8(result.new_app_version);
  params["is_bin_update"] = AsInt(result.is_bin_update);
  params["bin_update_success"] = AsInt(result.bin_update_success);
  params["constants_error_codes"] = CodesToJsonText(constants_error_codes);
  params["cur_bin_update_version"] = result.cur_bin_update_version;
  params["extra_info"] = result.extra_info;
  params["is_lost_file"] = AsInt(result.is_lost_file);
  params["user_btn_choice"] = result.user_btn_choice;
  params["repairer_launch_result"] = AsInt(result.repairer_launch_result);
  params["sys_error"] = result.sys_error;
  params["cur_mid"] = WideToUTF8(result.cur_mid);
  params["new_mid"] = WideToUTF8(result.new_mid);
  params["update_before_launch_time"] = result.update_before_launch_time;
  params["launcher_api"] = result.launcher_api;
  params["launcher_api_result"] = AsInt(result.launcher_api_result);
  params["update_relaunch"] = AsInt(result.update_relaunch);
  return params;
}

std::vector<LaunchReportEvent> ChooseLaunchReportEvents(const LaunchResult& result, int app_id) {
  std::vector<LaunchReportEvent> events;
  // A launcher API run reports only the API result event. Otherwise the complete event is always
  // sent, and the legacy event is added, with its app id as override, only for the legacy app id.
  if (!result.launcher_api.empty()) {
    events.push_back({kLauncherApiResultEvent, std::nullopt});
    return events;
  }
  events.push_back({kLaunchCompleteEvent, std::nullopt});
  if (app_id == kLegacyLaunchReportAppId)
    events.push_back({kLegacyLaunchCompleteEvent, kLegacyLaunchReportAppId});
  return events;
}

void CompleteCrashReportIdentity() {
  if (!use_crash_reporter()) return;
  // Never destroyed: the identity's thread may end after the entry.
  static std::once_flag* once = new std::once_flag;
  // Catching inside the lambda lets call_once finish normally. If the lambda threw instead, the
  // flag would stay unset and a later caller would try again.
  std::call_once(*once, [] {
    try {
      const std::string device_id = GetDeviceIdText();
      SetCrashReportInfo(nullptr, device_id.c_str(), device_id.c_str());
    } catch (...) {
      // Out of memory: the crash reports go without it.
    }
  });
}

void StartCrashReportIdentity() {
  if (!use_crash_reporter()) return;
  try {
    // If this thread is still inside call_once when the report calls it, the report waits for it
    // to finish.
    std::thread(CompleteCrashReportIdentity).detach();
  } catch (...) {
    // No thread: the report completes it.
  }
}

namespace {

void SendLaunchResult(const BaseLauncher& launcher) {
  CompleteCrashReportIdentity();
  LaunchResult& result = GetLaunchResult();
  const std::string version = WideToUTF8(launcher.config().cur_path);
  const std::string app_id_text = NumberToString(app_id());
  std::string bin_app_version;
  std::string bin_file_version;
  ReadShellConfig(app_id_text, version, &bin_app_version, &bin_file_version);
  // Example: app version A and file version B give "A_B"; two empty values give "_".
  result.cur_bin_update_version = bin_app_version + "_" + bin_file_version;

  std::unique_ptr<UlmetReporter> reporter = CreateReporter(LauncherReportIdentity(is_oversea()));
  const nlohmann::json params = BuildLaunchResultParams(result, app_id(), constants_error_codes());
  // Delivery failures are logged by the reporter; the run goes on regardless.
  for (const LaunchReportEvent& event : ChooseLaunchReportEvents(result, app_id()))
    reporter->Report(event.event, params, event.app_id_override);
}

}  // namespace

void ReportLaunchResult(const BaseLauncher& launcher) {
  try {
    SendLaunchResult(launcher);
  } catch (...) {
    // Out of memory, most likely: the report is not worth the run.
  }
}

}  // namespace corvane
