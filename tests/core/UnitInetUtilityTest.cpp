// THttpEx against a real web server on 127.0.0.1 (tests/data/http_test_server.py), started for
// each test and killed when it ends. Every fetch that could wait runs with short time-outs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/UnitInetUtility.h"
#include "platform/CodePage.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempDir.h"

namespace {

// The bytes repeat every 251 places. As 251 is a prime and not a divisor of usual buffer sizes, a
// block that is lost, doubled or out of place changes the content and not just the length.
std::string Pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// Gives each test its own server and its own client. Settings such as time-outs and limits
// therefore end with the test, while several fetches within one test share the client and show
// what it carries over.
class UnitInetUtility : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<TestWebServer>();
    // A fatal failure here keeps the test body from running, so a server that did not start is
    // reported once and not as a row of failed fetches.
    ASSERT_NE(server_->Port(), 0) << "the test server did not start";
    // Milliseconds: 5 seconds to connect and 20 for the transfer. They keep a hanging fetch from
    // blocking the run; tests about waiting set TimeoutMs lower.
    http_.ConnectTimeoutMs = 5'000;
    http_.TimeoutMs = 20'000;
  }

  std::string Url(const std::string& route) const { return server_->Url(route); }
  // Returns only the result code, 0 or -900. The body, status and error text are read from http_
  // afterwards and last until the next fetch.
  int Get(const std::string& route) {
    http_.URL = Url(route);
    return http_.Get();
  }

  std::unique_ptr<TestWebServer> server_;
  THttpEx http_;
};

}  // namespace

TEST_F(UnitInetUtility, BodyIsReadWholeByteForByte) {
  ASSERT_EQ(Get("/text"), 0);
  // The page is compared as Shift-JIS bytes: the client delivers what was sent and converts
  // nothing.
  EXPECT_EQ(http_.Body, platform::Utf8ToSjis("RETURN=0\r\n中央競馬\r\n"));
  EXPECT_EQ(http_.Stream, http_.Body);

  // Zero bytes inside the body do not cut it.
  ASSERT_EQ(Get("/zeros"), 0);
  // The length 9 is given because a string built from the bare literal would end at the first zero
  // byte.
  EXPECT_EQ(http_.Body, std::string("ab\0cd\0\0ef", 9));

  // A redirect is followed to the page it names.
  ASSERT_EQ(Get("/redirect"), 0);
  EXPECT_EQ(http_.Body, platform::Utf8ToSjis("RETURN=0\r\n中央競馬\r\n"));
}

TEST_F(UnitInetUtility, LargeBodiesArriveWhole) {
  // Each way of sending is tried, with a length announced and in chunks without one, at sizes far
  // beyond a single read.
  for (const char* route : {"/size/900000", "/chunked/900000", "/size/3000000", "/chunked/3000001"}) {
    // Takes the expected size from the digits after the last slash of the route.
    const std::size_t size = std::stoul(std::string(route).substr(std::string(route).rfind('/') + 1));
    ASSERT_EQ(Get(route), 0) << route;
    EXPECT_EQ(http_.Body.size(), size) << route;
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(http_.Body == Pattern(size)) << route;
  }
}

// An HTTP error is a completed transfer, so the result is 0 and the page is kept. Callers have to
// look at ResponseCode to tell a 404 from a hit.
TEST_F(UnitInetUtility, ErrorPagesAreBodiesForTheCallerToJudge) {
  for (long status : {404L, 401L, 500L, 503L}) {
    ASSERT_EQ(Get("/status/" + std::to_string(status)), 0) << status;
    EXPECT_EQ(http_.Body, "<html>" + std::to_string(status) + " page</html>");
    EXPECT_EQ(http_.ResponseCode, status);
  }
  // The status must follow the latest fetch and not keep the 503 of the loop.
  ASSERT_EQ(Get("/text"), 0);
  EXPECT_EQ(http_.ResponseCode, 200);
}

// When the connection ends before the announced length is reached, Body stays empty so that no
// caller takes half a page for a whole one.
TEST_F(UnitInetUtility, FewerBytesThanAnnouncedFailTheGet) {
  for (const char* route : {"/short/10", "/short/200000"}) {
    EXPECT_EQ(Get(route), -900) << route;
    EXPECT_TRUE(http_.Body.empty()) << route;
    EXPECT_FALSE(http_.TransferError.empty()) << route;
    // What did arrive stays readable for a diagnosis.
    const std::size_t size = std::stoul(std::string(route).substr(7));
    // Seven characters, "/short/", are skipped; the rest is the number of bytes the server really
    // sends.
    EXPECT_TRUE(http_.Stream == Pattern(size)) << route;
  }
}

TEST_F(UnitInetUtility, SecondGetHoldsNothingOfTheFirst) {
  // The large body comes first, so any remains of it would show behind the short page that
  // follows.
  ASSERT_EQ(Get("/size/900000"), 0);
  ASSERT_EQ(Get("/status/404"), 0);
  EXPECT_EQ(http_.Body, "<html>404 page</html>");
  EXPECT_EQ(http_.Stream, http_.Body);
}

TEST_F(UnitInetUtility, FailuresAnswerMinus900WithAnEmptyBody) {
  // An address on this machine where nothing listens, which makes the connection fail at once.
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/text";
  const std::string urls[] = {
      Url("/empty"),        // nothing to read
      closed,               // connection refused
      "file:///etc/hostname",  // not a web address
      "ftp://127.0.0.1/x",
      "",
  };
  for (const std::string& url : urls) {
    // Fills Body with a good page before each failure. Without it, an empty Body would not prove
    // that the failing call cleared it.
    ASSERT_EQ(Get("/text"), 0);
    http_.URL = url;
    EXPECT_EQ(http_.Get(), -900) << url;
    EXPECT_EQ(http_.Body, "") << url;
  }
}

TEST_F(UnitInetUtility, ServerThatNeverAnswersTimesOut) {
  // Leaves a page in Body and Stream; both must be empty after a fetch that received nothing.
  ASSERT_EQ(Get("/text"), 0);
  http_.TimeoutMs = 300;
  EXPECT_EQ(Get("/silent"), -900);
  EXPECT_EQ(http_.Body, "");
  EXPECT_EQ(http_.Stream, "");
}

// Bytes do arrive here, yet the fetch still fails at the time limit. They stay in Stream only, and
// Body remains empty.
TEST_F(UnitInetUtility, ServerThatTricklesTimesOutKeepingWhatArrivedInTheStream) {
  http_.TimeoutMs = 1'500;
  EXPECT_EQ(Get("/trickle"), -900);
  EXPECT_EQ(http_.Body, "");
  EXPECT_FALSE(http_.Stream.empty());
  // The server sends nothing but x, so any other character would be foreign to this answer.
  EXPECT_EQ(http_.Stream.find_first_not_of('x'), std::string::npos);
}

TEST_F(UnitInetUtility, BodyOverTheLimitFails) {
  // The limit is inclusive: 100000 bytes pass and 100001 fail. It has to hold for chunked answers
  // too, where the size is known only as the data comes in.
  http_.MaxBodySize = 100'000;
  struct Case {
    const char* route;
    int result;
  };
  const Case cases[] = {
      {"/size/100000", 0},         // exactly the limit
      {"/size/100001", -900},      // announced length over it
      {"/chunked/100001", -900},   // no length announced
      {"/chunked/5000000", -900},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.route), c.result) << c.route;
    // Stream keeps partial data after a failure, but even then it may not grow past the limit.
    EXPECT_LE(http_.Stream.size(), 100'000u) << c.route;
    EXPECT_EQ(http_.Body.size(), c.result == 0 ? 100'000u : 0u) << c.route;
  }
}

TEST_F(UnitInetUtility, HeaderLinesAreSentAsGiven) {
  // One text holds several header lines, each ended by CR LF; both must reach the server as
  // separate headers.
  http_.Header = "X-Fenlow-One: 1\r\nX-Fenlow-Two: zwei\r\n";
  ASSERT_EQ(Get("/echo-headers"), 0);
  EXPECT_NE(http_.Body.find("X-Fenlow-One: 1"), std::string::npos) << http_.Body;
  EXPECT_NE(http_.Body.find("X-Fenlow-Two: zwei"), std::string::npos) << http_.Body;
}

// A redirect may lead to another web address only.
TEST_F(UnitInetUtility, RedirectsLeadToWebAddressesOnly) {
  // None of these may be opened, although the first address itself is plain http. Refusal counts
  // as a failed transfer with an error text.
  for (const std::string target : {"file:///etc/hostname", "ftp://127.0.0.1/x", "dict://127.0.0.1/x"}) {
    EXPECT_EQ(Get("/goto?" + target), -900) << target;
    EXPECT_EQ(http_.Body, "") << target;
    EXPECT_FALSE(http_.TransferError.empty()) << target;
  }
  // The same route with a web address succeeds, so the failures above come from the target and not
  // from the redirect page.
  ASSERT_EQ(Get("/goto?" + Url("/zeros")), 0);
  EXPECT_EQ(http_.Body, std::string("ab\0cd\0\0ef", 9));
}

TEST(UnitInetUtilityTls, CertificateAndHostNameAreVerified) {
  TempDir certs("fenlow-tls");
  // The server puts its certificate into this folder, from which the test later reads cert.pem.
  TestWebServer server({"--tls", certs.path().string()});
  // Asked before the port is checked, so a machine that cannot make a certificate skips the test
  // and does not fail it.
  if (server.FirstLine() == "NOTLS") GTEST_SKIP() << "openssl cannot make a test certificate";
  ASSERT_NE(server.Port(), 0) << "the test server did not start";
  const std::string port = std::to_string(server.Port());

  THttpEx http;
  http.ConnectTimeoutMs = 5'000;
  http.TimeoutMs = 20'000;
  http.URL = "https://127.0.0.1:" + port + "/text";
  EXPECT_EQ(http.Get(), -900) << "a self-signed certificate must be refused";

  // Only the trusted certificate changes; the address stays the same. The success shows that the
  // refusal before was about trust and not about the connection.
  http.CaFile = (certs.path() / "cert.pem").string();
  ASSERT_EQ(http.Get(), 0);
  EXPECT_EQ(http.Body, platform::Utf8ToSjis("RETURN=0\r\n中央競馬\r\n"));

  // The certificate names 127.0.0.1 only.
  http.URL = "https://localhost:" + port + "/text";
  EXPECT_EQ(http.Get(), -900);
}

// What is fetched over https stays on https: a redirect to plain http is refused as a failed
// transfer, whatever the letter case of the scheme; redirects within https, and from http up to
// https, are followed.
TEST(UnitInetUtilityTls, HttpsNeverRedirectsToHttp) {
  TempDir certs("fenlow-tls");
  TestWebServer secureServer({"--tls", certs.path().string()});
  if (secureServer.FirstLine() == "NOTLS") GTEST_SKIP() << "openssl cannot make a test certificate";
  ASSERT_NE(secureServer.Port(), 0) << "the test server did not start";
  // A second server without TLS serves as the target of the forbidden step down and as the start
  // of the allowed step up.
  TestWebServer plain;
  ASSERT_NE(plain.Port(), 0) << "the test server did not start";
  const std::string secure = "https://127.0.0.1:" + std::to_string(secureServer.Port());
  const std::string sjisText = platform::Utf8ToSjis("RETURN=0\r\n中央競馬\r\n");

  THttpEx http;
  http.ConnectTimeoutMs = 5'000;
  http.TimeoutMs = 20'000;
  http.CaFile = (certs.path() / "cert.pem").string();
  // Dropping the five letters of "https" and putting "HTTPS" in front gives the same address with
  // an upper-case scheme. A check that compares the scheme by exact letters would let that one
  // through.
  for (const std::string& start : {secure, "HTTPS" + secure.substr(5)}) {
    // A good fetch first leaves a page and its status in the client, so the empty body and the 302
    // below must come from the refused redirect.
    http.URL = secure + "/text";
    ASSERT_EQ(http.Get(), 0);
    http.URL = start + "/goto?" + plain.Url("/text");
    EXPECT_EQ(http.Get(), -900) << http.URL;
    EXPECT_EQ(http.Body, "") << http.URL;
    // The status is that of the redirect itself; a 200 would mean that the plain page had been
    // fetched.
    EXPECT_EQ(http.ResponseCode, 302) << http.URL;
    EXPECT_FALSE(http.TransferError.empty()) << http.URL;
  }

  // The allowed ways: a redirect on the secure server, one to a full https address, and one from
  // http up to https. The same CaFile serves all three.
  for (const std::string& url : {secure + "/redirect", secure + "/goto?" + secure + "/text",
                                 plain.Url("/goto?" + secure + "/text")}) {
    http.URL = url;
    ASSERT_EQ(http.Get(), 0) << url << ": " << http.TransferError;
    EXPECT_EQ(http.Body, sjisText) << url;
  }
}
