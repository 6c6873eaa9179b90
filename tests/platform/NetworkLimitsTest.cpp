// The time limits shared by the program's libcurl calls, against real servers on 127.0.0.1 that
// accept a request and then go silent (tests/data/http_test_server.py's /silent route,
// smtp_test_server.py --stall-mail). The limits are lowered to two seconds so that the stall
// ends quickly; no total time-out is set, so only these limits can end the call.

#include "platform/NetworkLimits.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "tests/support/LocalServer.h"
#include "tests/support/TempDir.h"

namespace {

using Steady = std::chrono::steady_clock;

platform::NetworkLimits Lowered() {
  platform::NetworkLimits limits;
  limits.ConnectTimeoutMs = 2000;
  limits.StallSeconds = 2;
  return limits;
}

struct Easy {
  Easy() : h(curl_easy_init()) {}
  ~Easy() { curl_easy_cleanup(h); }
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
  CURL* h;
};

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }
std::size_t NoBody(char*, std::size_t, std::size_t, void*) { return 0; }

// Performs and answers the result and the seconds it took.
std::pair<CURLcode, double> Timed(CURL* h) {
  const auto start = Steady::now();
  const CURLcode result = curl_easy_perform(h);
  return {result, std::chrono::duration<double>(Steady::now() - start).count()};
}

TEST(NetworkLimitsTest, SilentWebServerEndsTheRequest) {
  TestWebServer server;
  ASSERT_NE(server.Port(), 0);
  Easy curl;
  ASSERT_NE(curl.h, nullptr);
  const std::string url = server.Url("/silent");
  curl_easy_setopt(curl.h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.h, CURLOPT_WRITEFUNCTION, Discard);
  platform::ApplyNetworkLimits(curl.h, Lowered());
  const auto [result, seconds] = Timed(curl.h);
  EXPECT_EQ(result, CURLE_OPERATION_TIMEDOUT);
  EXPECT_GE(seconds, 1.5);
  EXPECT_LT(seconds, 10.0);
}

TEST(NetworkLimitsTest, MailServerSilentAfterMailFromEndsTheSend) {
  TempDir out;
  TestSmtpServer server(out.path(), {"--stall-mail"});
  if (server.FirstLine() == "NOSMTP") GTEST_SKIP() << "aiosmtpd is not installed";
  ASSERT_NE(server.Port(), 0);
  Easy curl;
  ASSERT_NE(curl.h, nullptr);
  const std::string url = "smtp://127.0.0.1:" + std::to_string(server.Port());
  curl_slist* rcpt = curl_slist_append(nullptr, "<to@example.jp>");
  curl_easy_setopt(curl.h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.h, CURLOPT_MAIL_FROM, "<from@example.jp>");
  curl_easy_setopt(curl.h, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl.h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl.h, CURLOPT_READFUNCTION, NoBody);
  platform::ApplyNetworkLimits(curl.h, Lowered());
  const auto [result, seconds] = Timed(curl.h);
  curl_slist_free_all(rcpt);
  EXPECT_EQ(result, CURLE_OPERATION_TIMEDOUT);
  EXPECT_GE(seconds, 1.5);
  EXPECT_LT(seconds, 10.0);
}

}  // namespace
