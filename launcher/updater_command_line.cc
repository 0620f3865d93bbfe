/*
 * Builds the updater's command lines, each starting with the updater path and a mode switch.
 * Configuration values are added as prefixed loose arguments in a fixed order, while the
 * config-update line instead repeats the launcher's own arguments.
 */
#include "launcher/updater_command_line.h"

#include "base/strings/utf_string_conversions.h"
#include "launcher/launcher_config.h"

namespace corvane {

namespace {

// The prefix is ASCII, widened to join the native wide value.
void AppendPrefixed(const char* prefix, const std::wstring& value, CommandLine* command_line) {
  command_line->AppendArgNative(ASCIIToWide(prefix) + value);
}

}  // namespace

std::string SilenceUpdateModeArgument(SilenceUpdateMode mode) {
  switch (mode) {
    case SilenceUpdateMode::kBeforeLaunch:
      return "--silence_update_mode=before_launch";
    case SilenceUpdateMode::kAfterLaunch:
      return "--silence_update_mode=after_launch";
    case SilenceUpdateMode::kUpdateRollback:
      return "--silence_update_mode=update_rollback";
  }
  // Reached only for a value outside the enum; the argument is then empty.
  return std::string();
}

CommandLine SilenceUpdateCommandLine(const FilePath& updater, SilenceUpdateMode mode,
                                     const LauncherConfig& config,
                                     const std::wstring& launcher_name, bool enable_log) {
  CommandLine command_line(updater);
  command_line.AppendArg(SilenceUpdateModeArgument(mode));
  AppendPrefixed("--new_version=", config.new_path, &command_line);
  AppendPrefixed("--old_version=", config.cur_path, &command_line);
  AppendPrefixed("--new_mid=", config.new_mid_path, &command_line);
  AppendPrefixed("--old_mid=", config.mid_path, &command_line);
  AppendPrefixed("--launcher_name=", launcher_name, &command_line);
  AppendPrefixed("--app_name=", config.app_name, &command_line);
  if (enable_log) command_line.AppendArg("--enable_log");
  return command_line;
}

bool IsBinUpdateFileArgument(std::string_view bin_update_file) {
  // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the set
  // would stop at the NUL and be empty.
  return bin_update_file.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

CommandLine BinUpdateCommandLine(const FilePath& updater, const LauncherConfig& config) {
  CommandLine command_line(updater);
  command_line.AppendArg("--bin_update_mode=before_launch");
  // The file name is appended as given; this function does not itself call
  // IsBinUpdateFileArgument.
  command_line.AppendArg("--extract_dir=" + config.bin_update_file);
  AppendPrefixed("--app_version=", config.cur_path, &command_line);
  return command_line;
}

CommandLine ConfigUpdateCommandLine(const FilePath& updater, const CommandLine& launcher) {
  // The updater path takes the place of the launcher's program, and the launcher's arguments are
  // kept.
  CommandLine command_line = CommandLine::WithArgumentsOf(updater, &launcher);
  command_line.AppendArg("--silence_update_mode=update_config");
  return command_line;
}

}  // namespace corvane
