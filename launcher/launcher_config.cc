/*
 * Reads, validates and writes the launcher's JSON configuration record, and builds one from
 * command-line switches. Reading parses the file with ReadJsonFile; then ApplyLauncherConfigJson
 * checks the content rules and copies the members that are present into a caller-owned
 * LauncherConfig. Writing serialises the record in a fixed key order and swaps the text in through
 * a ".new" file, keeping a ".backup" copy of an existing file until the swap succeeds. The
 * wrappers without "File" in their names fix the path to kLauncherConfigFileName in LauncherDir().
 * Errors go to optional code and message out-parameters, which are written only on failure.
 */
#include "launcher/launcher_config.h"

#include <cstdint>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/json/json_file_reader.h"
#include "base/json/json_string_escape.h"
#include "base/json/json_value_find.h"
#include "base/retry_until.h"
#include "base/strings/utf_string_conversions.h"
#include "launcher/install_tree_path.h"
#include "launcher/launch_error_codes.h"
#include "launcher/launcher_constants.h"
#include "launcher/launcher_dir.h"
#include "nlohmann/json.hpp"

namespace corvane {

namespace {

// Key names shared by the file, the serialiser and the switches; need_bin_update and
// bin_update_file are read but never written.
const char kAppName[] = "app_name";
const char kCurPath[] = "cur_path";
const char kMidPath[] = "mid_path";
const char kNeedUpdate[] = "need_update";
const char kNewPath[] = "new_path";
const char kNewMidPath[] = "new_mid_path";
const char kNeedBinUpdate[] = "need_bin_update";
const char kBinUpdateFile[] = "bin_update_file";

// The write's failure messages; a failed backup and a failed replace share
// kErrorConfigReplaceFailed and differ only in this text.
const char kSerializeFailedMessage[] = "convert config info to json failed.";
const char kWriteFailedMessage[] = "[write config info to file failed]";
const char kBackupFailedMessage[] = "[save backup config info failed]";
const char kUpdateFailedMessage[] = "[update config file failed]";

// Either output may be null; each is written on its own.
void SetError(int code, const std::string& message, int* error_code, std::string* error_message) {
  if (error_code) *error_code = code;
  if (error_message) *error_message = message;
}

// Appends "key":"value", with a comma first unless out still holds only the opening brace, so the
// first member gets none. Only the value's escaping result is returned, since the keys are the
// ASCII constants above.
bool AppendMember(const char* key, std::string_view utf8_value, std::string* out) {
  if (out->size() > 1) out->push_back(',');
  AppendJsonQuotedString(key, out);
  out->push_back(':');
  return AppendJsonQuotedString(utf8_value, out);
}

}  // namespace

bool SerializeLauncherConfig(const LauncherConfig& config, std::string* out) {
  // Members in ascending byte order of their keys.
  std::string text = "{";
  // app_name and cur_path are always written, even when empty, so need_update's literal leading
  // comma below always follows a member. Example: a record with only cur_path "1.0" gives
  // {"app_name":"","cur_path":"1.0","need_update":false}.
  bool ok = AppendMember(kAppName, WideToUTF8(config.app_name), &text) &&
            AppendMember(kCurPath, WideToUTF8(config.cur_path), &text);
  // Optional text members are left out when empty, so an empty field and an absent member read
  // back the same way.
  if (ok && !config.mid_path.empty())
    ok = AppendMember(kMidPath, WideToUTF8(config.mid_path), &text);
  if (ok) {
    text.append(",\"need_update\":");
    text.append(config.need_update ? "true" : "false");
  }
  if (ok && !config.new_mid_path.empty())
    ok = AppendMember(kNewMidPath, WideToUTF8(config.new_mid_path), &text);
  if (ok && !config.new_path.empty())
    ok = AppendMember(kNewPath, WideToUTF8(config.new_path), &text);
  // On a failed append out keeps its previous contents.
  if (!ok) return false;
  text.push_back('}');
  *out = std::move(text);
  return true;
}

bool ApplyLauncherConfigJson(const nlohmann::json& root, const std::wstring& default_app_name,
                             LauncherConfig* config) {
  // Arrays, strings and null fail here, before anything is stored.
  if (!root.is_object()) return false;
  // Each lookup yields null when the member is absent or has another JSON type, so a wrong type
  // counts as absent.
  const std::string* app_name = FindStringMember(root, kAppName);
  const std::string* cur_path = FindStringMember(root, kCurPath);
  const std::string* mid_path = FindStringMember(root, kMidPath);
  const bool* need_update = FindBoolMember(root, kNeedUpdate);
  const std::string* new_path = FindStringMember(root, kNewPath);
  const std::string* new_mid_path = FindStringMember(root, kNewMidPath);
  const bool* need_bin_update = FindBoolMember(root, kNeedBinUpdate);
  const std::string* bin_update_file = FindStringMember(root, kBinUpdateFile);

  // Path members are joined to the launcher's directory and started from,
  // the repairer's folder among them: one that leaves the install tree is
  // not stored at all; the others are stored as Windows resolves them.
  using Kind = InstallTreePathKind;
  // An absent member passes and leaves out empty; only a present value that
  // NormalizeInstallTreePath refuses fails.
  const auto normalize = [](const std::string* value, Kind kind, std::wstring* out) {
    return !value || NormalizeInstallTreePath(UTF8ToWide(*value), kind, out);
  };
  std::wstring app_name_value, cur_path_value, mid_path_value, new_path_value, new_mid_path_value;
  // All five paths are normalised before any field is stored, so a refused path leaves the record
  // untouched.
  if (!normalize(app_name, Kind::kName, &app_name_value) ||
      !normalize(cur_path, Kind::kName, &cur_path_value) ||
      !normalize(new_path, Kind::kName, &new_path_value) ||
      !normalize(mid_path, Kind::kRelativePath, &mid_path_value) ||
      !normalize(new_mid_path, Kind::kRelativePath, &new_mid_path_value)) {
    return false;
  }

  // An absent or empty app_name falls back to default_app_name; if that is empty too, the document
  // fails before cur_path is looked at.
  std::wstring chosen_app_name = !app_name_value.empty() ? app_name_value : default_app_name;
  if (chosen_app_name.empty()) return false;
  config->app_name = std::move(chosen_app_name);

  // From here on a failure leaves app_name already replaced.
  if (cur_path_value.empty()) return false;
  config->cur_path = std::move(cur_path_value);

  // A present member replaces the field even when it normalises to empty; an absent one keeps the
  // record's value.
  if (mid_path) config->mid_path = std::move(mid_path_value);

  // An absent need_update keeps the record's flag, so a record that already needs an update
  // demands new_path from this document too.
  if (need_update) config->need_update = *need_update;

  // Example: {"cur_path":"1.0","need_update":true} fails here with app_name, cur_path and
  // need_update already stored.
  if (config->need_update) {
    if (new_path_value.empty()) return false;
    config->new_path = std::move(new_path_value);
  } else if (new_path) {
    config->new_path = std::move(new_path_value);
  }

  if (new_mid_path) config->new_mid_path = std::move(new_mid_path_value);

  // Both binary-update members must be present for either field to change; bin_update_file is kept
  // as UTF-8 and not normalised.
  if (need_bin_update && bin_update_file) {
    config->need_bin_update = *need_bin_update;
    config->bin_update_file = *bin_update_file;
  }
  return true;
}

bool ReadLauncherConfigFile(const FilePath& path, const std::wstring& default_app_name,
                            LauncherConfig* config, int* error_code, std::string* error_message) {
  nlohmann::json root;
  int code = 0;
  std::string message;
  // Trailing commas are allowed. Reader codes below JSON_ACCESS_DENIED are syntax errors and are
  // folded into kErrorConfigInvalidJson; codes at or above it pass through with the reader's
  // message.
  if (!ReadJsonFile(path, JSON_PARSE_EXTENDED_TRAILING_COMMAS, &root, &code, &message)) {
    // Callers tell syntax errors apart from file errors only by the code.
    if (code < JSON_ACCESS_DENIED) code = kErrorConfigInvalidJson;
    SetError(code, message, error_code, error_message);
    return false;
  }
  // Schema failures carry one fixed message, and config may already hold some new fields.
  if (!ApplyLauncherConfigJson(root, default_app_name, config)) {
    SetError(kErrorConfigSchema, WideToUTF8(error_msg_str_config_invalid()), error_code,
             error_message);
    return false;
  }
  return true;
}

bool ReadLauncherConfig(LauncherConfig* config, int* error_code, std::string* error_message) {
  // product_short_name() is the fallback application name.
  return ReadLauncherConfigFile(LauncherDir().Append(kLauncherConfigFileName), product_short_name(),
                                config, error_code, error_message);
}

bool WriteLauncherConfigFile(const FilePath& path, const LauncherConfig& config, int* error_code,
                             std::string* error_message) {
  std::string text;
  // Serialising first means nothing on disk is touched when the text cannot be made.
  if (!SerializeLauncherConfig(config, &text)) {
    SetError(kErrorConfigToJsonFailed, kSerializeFailedMessage, error_code, error_message);
    return false;
  }

  // The temporary and backup files sit beside the target, named by suffix.
  const FilePath new_file(path.value() + L".new");
  const FilePath backup_file(path.value() + L".backup");
  // Each disk step is retried through RetryUntil with kLauncherConfigWriteAttempts and
  // kLauncherConfigRetryDelayMs.
  const auto retry = [](const std::function<bool()>& step) {
    return RetryUntil(step, kLauncherConfigWriteAttempts, kLauncherConfigRetryDelayMs);
  };

  // A missing file has nothing to back up: the write then makes it, so that
  // edit_config can repair an install that lost its configuration.
  const bool existed = PathExists(path);
  // Order: write .new, copy an existing target to .backup, then replace the target with .new; each
  // step runs only after the one before it succeeded.
  bool result = false;
  if (!retry([&] { return WriteFileDurably(new_file, text); })) {
    SetError(kErrorConfigWriteFailed, kWriteFailedMessage, error_code, error_message);
  } else if (existed && !retry([&] { return CopyFileDurably(path, backup_file); })) {
    SetError(kErrorConfigReplaceFailed, kBackupFailedMessage, error_code, error_message);
  } else if (retry([&] { return ReplaceFileDurably(new_file, path); })) {
    result = true;
  } else {
    SetError(kErrorConfigReplaceFailed, kUpdateFailedMessage, error_code, error_message);
    // Put the old text back; the caller learns only the failed update.
    if (existed) retry([&] { return ReplaceFileDurably(backup_file, path); });
  }

  // With no configuration left the backup is the last copy of it.
  if (PathExists(path)) DeleteFile(backup_file, false);
  // The temporary file is deleted whatever the outcome of the steps above.
  DeleteFile(new_file, false);
  return result;
}

bool WriteLauncherConfig(const LauncherConfig& config, int* error_code,
                         std::string* error_message) {
  return WriteLauncherConfigFile(LauncherDir().Append(kLauncherConfigFileName), config, error_code,
                                 error_message);
}

// Only the five text switches and need_update are read; the binary-update switches are ignored,
// and absent switches leave the defaults.
LauncherConfig LauncherConfigFromSwitches(const CommandLine& command_line) {
  LauncherConfig config;
  const struct {
    const char* name;
    std::wstring* field;
  } kTextSwitches[] = {
      {kAppName, &config.app_name},        {kMidPath, &config.mid_path},
      {kCurPath, &config.cur_path},        {kNewPath, &config.new_path},
      {kNewMidPath, &config.new_mid_path},
  };
  for (const auto& entry : kTextSwitches) {
    if (command_line.HasSwitch(entry.name))
      *entry.field = command_line.GetSwitchValueNative(entry.name);
  }
  if (command_line.HasSwitch(kNeedUpdate))
    config.need_update = command_line.GetSwitchValueNative(kNeedUpdate) == L"true";
  return config;
}

}  // namespace corvane
