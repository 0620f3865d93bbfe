/*
 * Builds and sends one telemetry event per call. The setters fill three JSON blocks (header,
 * custom, user); BuildRequestBody merges them with one event into a compact document, and Report
 * hands that text to the platform transport Send and judges the answer with IsReportAccepted.
 * Every report draws on one process-wide ReportBudget: Report asks for an allowance before sending
 * and charges the elapsed time afterwards. CreateReporter wires a reporter to this machine's
 * device id. The free functions parse the server text, hash the device id and format version and
 * error texts.
 */
#include "data_reporter/ulmet_reporter.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "base/logging.h"
#include "utils/device_id.h"

namespace corvane {

namespace {

// sizeof counts the trailing NUL, so IsReportAccepted subtracts one to get the marker's four
// characters.
constexpr char kErrorMarker[] = "\"e\":";
// Error texts longer than 127 bytes are cut, leaving snprintf room for its NUL.
constexpr size_t kErrorTextBufferSize = 128;

// Invalid UTF-8 from callers comes out as U+FFFD instead of failing the dump.
std::string CompactJson(const nlohmann::json& value) {
  // Indent -1 gives compact output with no newlines; ensure_ascii false passes non-ASCII UTF-8
  // bytes through unescaped.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

UlmetReporter::UlmetReporter(std::string_view server) {
  std::string host;
  // Without a valid port suffix the whole text stays the host and port_ stays 0.
  SplitServer(server, &host, &port_);
  // The host is 8-bit text; each byte becomes one wide character.
  for (unsigned char c : host) server_.push_back(static_cast<wchar_t>(c));
}

UlmetReporter::~UlmetReporter() = default;

void UlmetReporter::SetHeaderInfo(std::string_view app_channel, int32_t app_id,
                                  std::string_view app_name, std::string_view app_version) {
  // Calling again overwrites each key; os_version and os_name are filled here, not by the caller.
  header_["app_channel"] = std::string(app_channel);
  header_["app_id"] = app_id;
  header_["app_name"] = std::string(app_name);
  header_["app_version"] = std::string(app_version);
  header_["os_version"] = GetOsVersionText();
  header_["os_name"] = "windows";
}

void UlmetReporter::SetCustomInfo(std::string_view guid) {
  custom_["guid"] = std::string(guid);
  custom_["reporter_version"] = kReporterVersion;
}

void UlmetReporter::SetUserInfo(uint64_t device_id, std::string_view user_id,
                                std::string_view user_unique_id) {
  user_["device_id"] = device_id;
  user_["user_id"] = std::string(user_id);
  // A user counts as logged in exactly when a user id was given.
  user_["user_is_login"] = !user_id.empty();
  user_["user_unique_id"] = std::string(user_unique_id);
}

std::string UlmetReporter::BuildRequestBody(std::string_view event, const nlohmann::json& params,
                                            std::optional<int32_t> app_id) const {
  // A copy, so an app_id override holds for this report only and header_ keeps its own value.
  nlohmann::json header = header_;
  if (app_id) header["app_id"] = *app_id;
  // The custom block travels inside the header, not beside it.
  header["custom"] = custom_;

  // The parameters travel as a string holding their compact text.
  nlohmann::json event_object = nlohmann::json::object();
  event_object["event"] = std::string(event);
  // Being a string, the parameters' text is escaped again inside the outer document.
  event_object["params"] = CompactJson(params);
  nlohmann::json events = nlohmann::json::array();
  events.push_back(std::move(event_object));

  // nlohmann::json objects are ordered maps: members come out in ascending
  // byte order of their keys, as the service expects.
  nlohmann::json document = nlohmann::json::object();
  document["events"] = std::move(events);
  document["header"] = std::move(header);
  document["user"] = user_;
  return CompactJson(document);
}

bool UlmetReporter::Report(std::string_view event, const nlohmann::json& params,
                           std::optional<int32_t> app_id) noexcept {
  // Each call starts from an empty error text, so an earlier report's failure does not linger.
  last_error_.clear();
  try {
    ReportBudget& budget = RunReportBudget();
    // Example: with 1500 ms of the run left the allowance is 1500; with 20000 left it is the 6000
    // ms deadline.
    const int64_t allowance = budget.Allowance(kReportDeadlineMs);
    if (allowance <= 0) {
      last_error_ = "Report time spent";
      LOG(WARNING) << "Report dropped, the run's report time is spent: " << event;
      return false;
    }
    const auto begin = std::chrono::steady_clock::now();
    Exchange exchange = Send(BuildRequestBody(event, params, app_id), allowance);
    // The measured time is charged, not the allowance, so a quick report costs little, and an
    // overrun can drive the budget below zero, which Allowance then treats as spent.
    budget.Spend(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - begin)
                     .count());
    bool accepted = false;
    std::string transport_error;
    if (!exchange.delivered) {
      transport_error = exchange.error;
      last_error_ = exchange.error;
    } else {
      // A delivered exchange keeps its own error text (such as a failed chunk allocation) when the
      // answer accepts; a refusal replaces it with the answer text.
      last_error_ = exchange.error;
      accepted = IsReportAccepted(exchange.response);
      if (!accepted) last_error_ = exchange.response;
    }
    // Only transport failures fill transport_error; a refusal logs the prefix with nothing after
    // it.
    if (!accepted) LOG(INFO) << "Report error, msg: " << transport_error;
    return accepted;
  } catch (...) {
    // Out of memory, most likely; the report is not worth the run.
    last_error_ = "Out of memory";
    return false;
  }
}

int64_t ReportBudget::Allowance(int64_t per_report_ms) const {
  const int64_t left = left_ms_.load();
  // A budget overdrawn by Spend is negative and counts as spent.
  if (left <= 0) return 0;
  return left < per_report_ms ? left : per_report_ms;
}

// Atomic subtraction, so concurrent reports each charge their own time.
void ReportBudget::Spend(int64_t ms) { left_ms_ -= ms; }

ReportBudget& RunReportBudget() {
  // Never destroyed: a report may still run while the process ends.
  static ReportBudget* budget = new ReportBudget(kRunReportBudgetMs);
  return *budget;
}

std::unique_ptr<UlmetReporter> CreateReporter(const ReporterIdentity& identity) {
  auto reporter = std::make_unique<UlmetReporter>(identity.server);
  // The channel is left empty; SetDeviceIdentity then fills the custom and user blocks.
  reporter->SetHeaderInfo("", identity.app_id, identity.app_name, identity.app_version);
  SetDeviceIdentity(reporter.get(), GetDeviceIdText());
  return reporter;
}

ProductReporter::ProductReporter(const ReporterIdentity& identity)
    : reporter_(CreateReporter(identity)) {}

bool ProductReporter::Report(std::string_view event, const nlohmann::json& params) {
  // No app_id override: the header's app_id from the identity is sent.
  return reporter_->Report(event, params);
}

void SetDeviceIdentity(UlmetReporter* reporter, std::string_view device_id_text) {
  reporter->SetCustomInfo(device_id_text);
  // The user id is empty, so user_is_login is false; the 32-bit hash is widened to the 64-bit
  // device_id.
  reporter->SetUserInfo(static_cast<uint64_t>(DeviceIdHash(device_id_text)), "", device_id_text);
}

std::string GetDeviceIdText() {
  // One byte more than the length passed to GetDeviceId, all zeroed, so the text is always
  // NUL-terminated and a call that writes nothing yields an empty string.
  char buffer[kDeviceIdLength + 1] = {};
  GetDeviceId(buffer, kDeviceIdLength);
  return std::string(buffer);
}

uint32_t DeviceIdHash(std::string_view device_id_text) {
  uint32_t hash = 0;
  for (char c : device_id_text) {
    // Bytes count as signed values, as the service computes the hash.
    const int32_t value = static_cast<signed char>(c);
    // Unsigned arithmetic wraps mod 2^32. Example: "ab" gives 97, then 97*31+98 = 3105; a byte
    // 0xE4 counts as -28.
    hash = hash * 31u + static_cast<uint32_t>(value);
  }
  return hash;
}

bool IsReportAccepted(std::string_view response) {
  const size_t marker = response.find(kErrorMarker);
  if (marker == std::string_view::npos) return true;
  // Example: for {"e":1} the marker starts at 1, so the value sits at 5 and holds '1': refused.
  const size_t value = marker + sizeof(kErrorMarker) - 1;
  // An answer that ends right after the marker is accepted.
  if (value >= response.size()) return true;
  return response[value] == '0';
}

std::string FormatOsVersion(uint32_t major, uint32_t minor, uint32_t build,
                            uint32_t service_pack_major, uint32_t service_pack_minor) {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
  // Example: (1,2,3,4,5) gives "1.2.3 SP4.5", (1,2,3,0,5) gives "1.2.3 SP0.5", and (1,2,3,0,0)
  // gives "1.2.3".
  if (service_pack_major != 0 || service_pack_minor != 0) {
    text += " SP" + std::to_string(service_pack_major);
    if (service_pack_minor != 0) text += "." + std::to_string(service_pack_minor);
  }
  return text;
}

std::string FormatReportError(const char* format, int32_t error_code) {
  char buffer[kErrorTextBufferSize];
  const int length = std::snprintf(buffer, sizeof(buffer), format, error_code);
  // A negative result is an encoding error; a longer text is already cut and NUL-terminated in the
  // buffer.
  if (length < 0) return std::string();
  return std::string(buffer);
}

void SplitServer(std::string_view server, std::string* host, uint16_t* port) {
  *host = std::string(server);
  *port = 0;
  const size_t colon = server.rfind(':');
  // The last colon is taken. Nothing after it, or more than five characters, means no port.
  // Example: "host:8443" has its colon at 4 and size 9, so the port text is 8443.
  if (colon == std::string_view::npos || colon + 1 >= server.size() || colon + 6 < server.size())
    return;
  uint32_t value = 0;
  for (size_t i = colon + 1; i < server.size(); ++i) {
    // Any non-digit keeps the whole text as the host, with port 0.
    if (server[i] < '0' || server[i] > '9') return;
    value = value * 10 + static_cast<uint32_t>(server[i] - '0');
  }
  // Port 0 and values such as 70000 are rejected; five digits at most cannot overflow uint32_t.
  if (value == 0 || value > 65535) return;
  *host = std::string(server.substr(0, colon));
  *port = static_cast<uint16_t>(value);
}

std::string ReportHostFromUrl(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end != std::string_view::npos) url.remove_prefix(scheme_end + 3);
  const size_t path = url.find_first_of("/?#");
  if (path != std::string_view::npos) url = url.substr(0, path);
  return std::string(url);
}

}  // namespace corvane
