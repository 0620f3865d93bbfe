// Real WinHTTPS requests to the loopback collector (test/collector), which
// scripts/test.sh starts and names in CORVANE_COLLECTOR_* variables.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/logging.h"
#include "test/support/scoped_log_capture.h"
#include "data_reporter/ulmet_reporter.h"
#include "gtest/gtest.h"
#include "test/support/report_collector.h"

namespace corvane {
namespace {

std::string EnvVar(const char* name) {
  // An unset variable gives the empty string, which callers treat as absent.
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ReadWholeFile(const std::string& path) {
  // A file that cannot be opened gives the empty text.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A text no other test's request holds, to pick the answer and the record.
std::string UniqueToken() {
  // The counter separates two calls that fall in the same clock tick, where the clock alone could
  // repeat.
  static int counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return "reporter-test-" +
         std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + "-" +
         std::to_string(++counter);
}

// Locates the collector and restarts the run's budget for each test, then removes the rule files
// that test wrote.
class CollectorTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ReportCollector collector;
    CORVANE_NEED_REPORT_COLLECTOR(collector);
    port_ = collector.port;
    dir_ = collector.dir.AsUTF8Unsafe();
    // The budget is process-wide, so earlier tests' reports would otherwise shrink this test's
    // report time.
    RunReportBudget().ResetForTesting(kRunReportBudgetMs);
  }

  void TearDown() override {
    // Rule files are removed so that a later test or run does not match a stale token.
    for (const auto& rule : rules_) std::remove(rule.c_str());
  }

  // port_ holds the collector's port as text.
  std::string Server() const { return "127.0.0.1:" + port_; }

  // Makes the collector answer requests whose body holds |token| as |answer|.
  void AddRule(const std::string& token, nlohmann::json answer) {
    // The collector picks this rule for requests whose body holds the token given under "match".
    answer["match"] = token;
    const std::string path = dir_ + "\\rules\\" + token + ".json";
    std::ofstream file(path, std::ios::binary);
    file << answer.dump();
    file.close();
    // Checked after close, so a failed write or flush fails the test; the ASSERT only leaves this
    // helper.
    ASSERT_TRUE(file) << path;
    rules_.push_back(path);
  }

  // The collector's record of the one request whose body holds |token|.
  nlohmann::json FindRecord(const std::string& token) {
    std::ifstream file(dir_ + "\\requests.jsonl", std::ios::binary);
    std::string line;
    nlohmann::json found;
    int matches = 0;
    while (std::getline(file, line)) {
      if (line.find(token) == std::string::npos) continue;
      // Parsed without exceptions: a malformed line yields a discarded value, which the callers'
      // is_object checks reject.
      found = nlohmann::json::parse(line, nullptr, false);
      ++matches;
    }
    // Exactly one request must hold the token; if several do, the last one is returned.
    EXPECT_EQ(1, matches) << token;
    return found;
  }

  // The exact bytes the collector received with that request.
  std::string ReceivedBody(const nlohmann::json& record) {
    std::string relative = record.value("body_file", "");
    for (char& c : relative) {
      // The record's path uses forward slashes; the collector directory is joined with
      // backslashes.
      if (c == '/') c = '\\';
    }
    return ReadWholeFile(dir_ + "\\" + relative);
  }

  bool Logged(const std::string& text) const {
    const std::vector<std::string> texts = log_.Texts();
    // Matches a whole captured log text, not a part of one.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  std::string port_;
  std::string dir_;
  std::vector<std::string> rules_;
  test::ScopedLogCapture log_;
};

void Configure(UlmetReporter* reporter) {
  // Fixed identity values, so a body rebuilt here equals the one sent.
  reporter->SetHeaderInfo("", 430651, "corvane_project_launcher", "1.0.0");
  reporter->SetCustomInfo("0123456789abcdef0123456789abcdef");
  reporter->SetUserInfo(2511650128u, "", "0123456789abcdef0123456789abcdef");
}

TEST_F(CollectorTest, AnswerModes) {
  const struct {
    const char* name;
    nlohmann::json answer;
    bool accepted;
    const char* last_error;                  // exact, when |error_part| is null
    const char* error_part;                  // transport failures: a part of the text
    // Each case resets the run's budget to this value before reporting.
    int64_t budget_ms = kRunReportBudgetMs;  // the run's report time left
  } kCases[] = {
      {"e is 0", {{"mode", "e0"}}, true, "", nullptr},
      {"e is 1", {{"mode", "e1"}}, false, "{\"e\":1,\"m\":\"rejected by collector\"}", nullptr},
      {"no e member", {{"mode", "no_e"}}, true, "", nullptr},
      {"e is 2, error status",
       {{"body", "{\"m\":\"quota\",\"e\":2}"}, {"status", 503}},
       false,
       "{\"m\":\"quota\",\"e\":2}",
       nullptr},
      {"error status but e is 0", {{"body", "{\"e\":0}"}, {"status", 500}}, true, "", nullptr},
      {"slow but in time", {{"mode", "slow"}, {"delay_ms", 1000}}, true, "", nullptr},
      // An answer later than the 5000 ms receive timeout is not tested: Wine
      // waits for the response headers without that limit.
      {"connection closed without answer",
       {{"mode", "close"}},
       false,
       nullptr,
       "WinHttpReceiveResponse error: "},
      // Cut at the deadline: the text of the step under way (under Wine the
      // send, which waits for the answer's head), with 12002.
      {"silent after the request", {{"mode", "silent"}}, false, nullptr, " error: 12002"},
      {"trickle", {{"mode", "trickle"}}, false, nullptr, " error: 12002"},
      {"50 MB answer, its late \"e\":1 never read", {{"mode", "huge"}}, true, "", nullptr},
      {"less report time left than a deadline",
       {{"mode", "silent"}},
       false,
       nullptr,
       " error: 12002",
       1500},
      {"report time spent: dropped unsent", {}, false, "Report time spent", nullptr, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    // A fresh token per case lets the rule and the record pick this case's request only.
    const std::string token = UniqueToken();
    AddRule(token, c.answer);
    UlmetReporter reporter(Server());
    Configure(&reporter);
    // The token inside the params puts it in the body; the non-ASCII bytes check that the compact
    // text passes them through.
    const nlohmann::json params = {{"token", token}, {"text", "\xE4\xB8\xAD"}};
    RunReportBudget().ResetForTesting(c.budget_ms);
    const auto begin = std::chrono::steady_clock::now();
    const bool accepted = reporter.Report("launcher_launch_complete", params);
    // Bound: the deadline or the budget plus 1 ms, whichever is less. Example: a budget of 1500
    // gives 1501 ms, 0 gives 1 ms since nothing is sent, and the full budget gives 6000 ms.
    EXPECT_LE(std::chrono::steady_clock::now() - begin,
              std::chrono::milliseconds(std::min(kReportDeadlineMs, c.budget_ms + 1)));
    EXPECT_EQ(c.accepted, accepted) << reporter.last_error();
    // A dropped report sends nothing, so there is no record to check and the loop moves on.
    if (c.budget_ms == 0) {
      EXPECT_TRUE(
          Logged("Report dropped, the run's report time is spent: launcher_launch_complete"));
      EXPECT_EQ(std::string::npos, ReadWholeFile(dir_ + "\\requests.jsonl").find(token));
      continue;
    }
    // Transport failures carry a Windows error code, so only a part of the text is matched; the
    // whole text must still appear in the log.
    if (c.error_part) {
      EXPECT_NE(std::string::npos, reporter.last_error().find(c.error_part))
          << reporter.last_error();
      EXPECT_TRUE(Logged("Report error, msg: " + reporter.last_error()));
    } else {
      EXPECT_EQ(c.last_error, reporter.last_error());
      // A refusal by the answer logs no transport text.
      EXPECT_EQ(!c.accepted, Logged("Report error, msg: "));
    }

    // BuildRequestBody is deterministic, so rebuilding gives the bytes that Send logged and the
    // collector received.
    const std::string body =
        reporter.BuildRequestBody("launcher_launch_complete", params, std::nullopt);
    EXPECT_TRUE(Logged("Request data: " + body));
    const nlohmann::json record = FindRecord(token);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(body, ReceivedBody(record));
    EXPECT_EQ("POST", record.value("method", ""));
    EXPECT_EQ("/v1/json", record.value("path", ""));
    const nlohmann::json& headers = record["headers"];
    EXPECT_EQ("application/json", headers.value("Content-Type", ""));
    EXPECT_EQ("WinHTTP/1.0", headers.value("User-Agent", ""));
    // Content-Length must equal the body's byte count, non-ASCII bytes included.
    EXPECT_EQ(std::to_string(body.size()), headers.value("Content-Length", ""));
    // Only TLS 1.2 and 1.3 are offered.
    const std::string tls = record.value("tls_version", "");
    EXPECT_TRUE(tls == "TLSv1.2" || tls == "TLSv1.3") << tls;
  }
}

// One reporter used twice: a refused report followed by an accepted one that carries an app_id
// override.
TEST_F(CollectorTest, TwoEventsOnOneReporterWithOverride) {
  const std::string first = UniqueToken();
  const std::string second = UniqueToken();
  AddRule(first, {{"mode", "e1"}});
  AddRule(second, {{"mode", "e0"}});
  UlmetReporter reporter(Server());
  Configure(&reporter);
  EXPECT_FALSE(reporter.Report("launcher_launch_complete", {{"token", first}}));
  EXPECT_FALSE(reporter.last_error().empty());
  // The second report starts with a clean error text.
  EXPECT_TRUE(reporter.Report("shell_launcher_launch_complete", {{"token", second}}, 6383));
  EXPECT_EQ("", reporter.last_error());

  const nlohmann::json record = FindRecord(second);
  ASSERT_TRUE(record.is_object());
  const std::string body = ReceivedBody(record);
  EXPECT_EQ(reporter.BuildRequestBody("shell_launcher_launch_complete", {{"token", second}}, 6383),
            body);
  // Header keys come out sorted, so app_id is followed by app_name and thus by a comma; 6383 shows
  // the override replaced 430651.
  EXPECT_NE(std::string::npos, body.find("\"app_id\":6383,")) << body;
}

// SSL 3.0, TLS 1.0 and 1.1 are never offered: a server that speaks nothing
// newer is refused during the handshake, before any request goes out.
TEST_F(CollectorTest, ServerWithOnlyTls11IsRefused) {
  // The collector names its legacy listener in this variable; without it the test is skipped.
  const std::string legacy_port = EnvVar("CORVANE_COLLECTOR_LEGACY_TLS_PORT");
  if (legacy_port.empty())
    GTEST_SKIP() << "the collector has no TLS 1.0/1.1 listener on this system";
  const std::string token = UniqueToken();
  UlmetReporter reporter("127.0.0.1:" + legacy_port);
  Configure(&reporter);
  EXPECT_FALSE(reporter.Report("launcher_launch_complete", {{"token", token}}));
  // rfind at position 0 tests for a prefix: the failure happened at the send step.
  EXPECT_EQ(0u, reporter.last_error().rfind("WinHttpSendRequest error: ", 0))
      << reporter.last_error();
  // No request line may hold the token, since the handshake failed before the body went out.
  std::ifstream file(dir_ + "\\requests.jsonl", std::ios::binary);
  std::string line;
  while (std::getline(file, line)) EXPECT_EQ(std::string::npos, line.find(token));
}

// Wine accepts every protocol mask; the hook stands in for a system that
// does not know the TLS 1.3 flag.
TEST_F(CollectorTest, SecureProtocolsAndTheirFallback) {
  // 0x2800 is the TLS 1.2 and 1.3 mask and 0x800 is TLS 1.2 alone; refusing both makes the session
  // option fail with 87, ERROR_INVALID_PARAMETER.
  const struct {
    const char* name;
    std::vector<uint32_t> rejected;
    bool accepted;
    const char* last_error;
    // The masks the hook is expected to see, in the order tried.
    std::vector<uint32_t> tried;
  } kCases[] = {
      {"TLS 1.2 and 1.3 accepted", {}, true, "", {0x2800}},
      {"TLS 1.3 flag rejected: TLS 1.2 alone", {0x2800}, true, "", {0x2800, 0x800}},
      {"both rejected",
       {0x2800, 0x800},
       false,
       "WinHttpSetOption for session error: 87 ",
       {0x2800, 0x800}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> tried;
    // Captures tried and the case by reference; the hook is cleared right after the report, so no
    // later case or test sees it.
    SetSecureProtocolsHookForTesting([&](uint32_t protocols) {
      tried.push_back(protocols);
      for (uint32_t rejected : c.rejected) {
        if (protocols == rejected) return false;
      }
      return true;
    });
    const std::string token = UniqueToken();
    UlmetReporter reporter(Server());
    Configure(&reporter);
    const bool accepted = reporter.Report("launcher_launch_complete", {{"token", token}});
    SetSecureProtocolsHookForTesting(nullptr);
    EXPECT_EQ(c.accepted, accepted);
    // The set-option failure text keeps its trailing space.
    EXPECT_EQ(c.last_error, reporter.last_error());
    EXPECT_EQ(c.tried, tried);
    if (c.accepted) {
      const nlohmann::json record = FindRecord(token);
      ASSERT_TRUE(record.is_object());
      EXPECT_EQ(
          reporter.BuildRequestBody("launcher_launch_complete", {{"token", token}}, std::nullopt),
          ReceivedBody(record));
    } else {
      // A session failure is a transport failure, so its full text follows the log prefix.
      EXPECT_TRUE(Logged("Report error, msg: WinHttpSetOption for session error: 87 "));
    }
  }
}

// Not a fixture test, so it needs no collector. 12029 is WinHTTP's cannot-connect error, reported
// at the send step because the connection is made there.
TEST(UlmetReporterTransportTest, UnreachableServer) {
  // Nothing listens on port 1 of the loopback address.
  UlmetReporter reporter("127.0.0.1:1");
  Configure(&reporter);
  EXPECT_FALSE(reporter.Report("launcher_launch_complete", {{"a", 1}}));
  EXPECT_EQ("WinHttpSendRequest error: 12029", reporter.last_error());
}

}  // namespace
}  // namespace corvane
