// The partner service's fetches against a local stand-in that answers each reply the service
// gives and records every request.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/UnitGeneral.h"
#include "indices/ClassDownload.h"
#include "platform/ScriptedDialogService.h"
#include "platform/CodePage.h"
#include "race/ClassSisu.h"
#include "race/UnitRaceFiles.h"
#include "tests/indices/IndicesFixture.h"
#include "tests/indices/PartnerServer.h"

namespace {

using namespace std::chrono;

// The range sent with past-data requests, as t=20240501-20240531. Tests that pass {} for both
// dates prepare a reply for the real-time request only.
constexpr year_month_day kFirst{year{2024}, May, day{1}};
constexpr year_month_day kLast{year{2024}, May, day{31}};

// A test puts replies into a folder, points platform.ini at the local server with Serve(), and
// runs the download. It then checks the result code, the requests the server recorded, the log
// lines and the day files under Data.
class PartnerDownload : public IndicesFixture {
 protected:
  void SetUp() override {
    IndicesFixture::SetUp();
    // The server got this path when the fixture was constructed; the folder has to exist before
    // Reply() writes into it.
    std::filesystem::create_directories(replies);
    // The member ID and password hold characters that would change a query left as it is.
    config->MiradelID = "m&b c";
    config->MiradelPass = "p=w#1%";
  }
  // Call this before downloading, and again whenever the server, scheme or certificate file
  // changes, as the port is written into platform.ini. A failed ASSERT leaves only this function,
  // not the calling test.
  void Serve(const std::string& scheme = "http", const std::string& caFile = {}) {
    ASSERT_NE(server->Port(), 0) << "the partner stand-in did not start";
    Write(dir.path() / "platform.ini", PartnerPlatformIni(scheme, server->Port(), caFile));
  }
  // The name is real or past, the service value and the venue code, as in real-morv-101. Its .txt
  // file holds the body; .status, .cut and .stall files change how that body is sent.
  void Reply(const std::string& name, const std::string& body) { Write(replies / name, body); }
  // The list grows over the whole test, in order of arrival. A test that wants to count afresh
  // deletes requests.txt first.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    ReadRawLines(replies / "requests.txt", out);
    return out;
  }
  // The credentials from SetUp in percent-encoded form: & becomes %26, the space %20, = %3D, # %23
  // and % %25. Unencoded, the & would start a new parameter and the # would end the query.
  std::string Query() const { return "?I=m%26b%20c&p=p%3Dw%231%25"; }

  std::filesystem::path replies = dir.path() / "replies";
  // Declared after replies because its initialiser uses that path. Members are destroyed in
  // reverse order, so the server goes first.
  std::unique_ptr<PartnerServer> server = std::make_unique<PartnerServer>(replies);
  platform::ScopedScriptedDialogs dialogs;
};

const char* kReal = "/members/kolvane/praven/download.cgi";
const char* kPast = "/members/kolvane/praven_pastdata/download.cgi";

TEST_F(PartnerDownload, EachJobFetchesRealTimeThenPastDataAndSplitsEach) {
  Serve();
  Reply("real-morv-101.txt", "S,2024050105010211,60.5,x,55\r\n");
  // Bare LF line ends are accepted as well as CRLF, and the two dates in one reply end up in two
  // day files.
  Reply("past-morv-101.txt", "A,2024050205010201,1,x,2\nA,2024050305010201,3\n");
  Reply("real-morv-200.txt", "RETURN=1\r\n");
  Reply("past-morv-200.txt", "<html>500 Internal Server Error</html>");
  // Both requests of MVNNAR fail, first with -9001 and then with -9004. The later code is
  // returned, and the success of MVNJRA does not hide it.
  EXPECT_EQ(download->DownloadJobs({"MVNJRA", "MVNNAR"}, kFirst, kLast), -9004);
  EXPECT_EQ(download->LastResult, -9004);
  const std::vector<std::string> expected{
      kReal + Query() + "&sh=morv&bc=101",
      kPast + Query() + "&sh=morv&bc=101&tp=day&t=20240501-20240531",
      kReal + Query() + "&sh=morv&bc=200",
      kPast + Query() + "&sh=morv&bc=200&tp=day&t=20240501-20240531",
  };
  EXPECT_EQ(Requests(), expected);
  // From 2024050105010211 the row keeps the date, 05 and the last two digits, 11. Each number
  // takes five columns with one decimal, and the x between the values is dropped. 13 characters of
  // key and two values make the 23 compared here.
  EXPECT_EQ(Read(Day("MVNJRA", "2024", "0501")).substr(0, 23), "S202405010511 60.5 55.0");
  EXPECT_EQ(Read(Day("MVNJRA", "2024", "0502")).substr(0, 23), "A202405020501  1.0  2.0");
  EXPECT_TRUE(std::filesystem::exists(Day("MVNJRA", "2024", "0503")));
  // Neither request of this job brought data, so not even its folder is made.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data" / "MVNNAR"));
  for (const char* line : {"MVNJRA　ダウンロード完了", "MVNJRAリアルタイムデータの認証ＯＫ", "MVNJRA過去データの認証ＯＫ",
                           "　2024/0502.DAT",
                           "認証エラー\r\n登録されているユーザ情報、またはパスワードが違います。\r\n"
                           "オプション画面の各指数の取得先設定を見直してください。",
                           "データ未アップエラー\r\n対象データが準備できていません。"})
    EXPECT_TRUE(Logged(line)) << line;
  // The secrets reach neither the log nor the error log.
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("m&b"), std::string::npos);
    EXPECT_EQ(l.find("p=w"), std::string::npos);
  }
  const std::string errors = ErrorLogText();
  EXPECT_EQ(errors.find("p=w"), std::string::npos);
  // The error log is searched for the password in encoded form too, since a logged address would
  // carry it that way.
  EXPECT_EQ(errors.find("p%3D"), std::string::npos);
}

// Calls the real-time fetch directly, without the splitting that DownloadJobs adds, so the saved
// temporary file can still be looked for.
TEST_F(PartnerDownload, EachReplyGivesItsCode) {
  Serve();
  struct Case {
    const char* body;
    int answer;
    const char* logged;
  };
  // The digits 0, 1 and 4 give -9000 minus the digit. The mark counts on a later line too, and the
  // server error text turns the reply into -9004 even when a good row stands before it.
  const Case table[] = {
      {"RETURN=0", -9000, "認証エラー\r\n登録されているユーザ情報、またはパスワードが違います。\r\nオプション画面の各指数の取得先設定を見直してください。"},
      {"x\r\nRETURN=1\r\n", -9001, "認証エラー\r\n登録されているユーザ情報、またはパスワードが違います。\r\nオプション画面の各指数の取得先設定を見直してください。"},
      {"RETURN=4", -9004, "データ未アップエラー\r\n対象データが準備できていません。"},
      {"2024050105010201,1,0,2,0,3\r\nInternal Server Error", -9004, "データ未アップエラー\r\n対象データが準備できていません。"},
      // Another digit or a letter counts as done: an empty line, nothing saved.
      {"RETURN=7", 0, ""},
      {"RETURN=x", 0, ""},
      {"2024050105010201,1,0,2,0,3\r\n", 0, "ZRNJRA　ダウンロード完了"},
  };
  download->JobName = "ZRNJRA";
  for (const Case& c : table) {
    // Logged() searches everything collected so far, so a line from the case before would count
    // for this one.
    lines.clear();
    Reply("real-zor-101.txt", c.body);
    EXPECT_EQ(download->DownloadMiradelReal("ZRNJRA"), c.answer) << c.body;
    EXPECT_EQ(download->LastResult, c.answer);
    EXPECT_TRUE(Logged(c.logged)) << c.body;
    // An answer of 0 alone does not mean that data was saved: RETURN=7 gives 0 with an empty log
    // line and no file. Only the case with a completion message leaves one.
    EXPECT_EQ(std::filesystem::exists(download->TempFile("ZRNJRA")), c.answer == 0 && c.logged[0] != 0) << c.body;
    // Empties the folder so that the next case cannot find this one's file.
    DeleteFilesInFolder(download->TempFolder());
  }

  // A letter after the mark: the job counts the request as done and the splitter finds no file.
  lines.clear();
  Reply("real-zor-101.txt", "RETURN=x");
  EXPECT_EQ(download->DownloadJobs({"ZRNJRA"}, {}, {}), 0);
  EXPECT_TRUE(Logged("ZRNJRAリアルタイムデータの認証ＯＫ"));
  EXPECT_TRUE(Logged("ダウンロードしたファイルが見つかりませんでした。"));

  // The mark with nothing after it is a failure with an error entry.
  Reply("real-zor-101.txt", "RETURN=");
  EXPECT_EQ(download->DownloadMiradelReal("ZRNJRA"), -900);
  EXPECT_NE(ErrorLogText().find("ミラデルＷＥＢからのリアルタイムデータのダウンロード処理"), std::string::npos);
}

// A deterministic stand-in for random bytes.
std::string Noise(std::size_t n) {
  // The fixed seed makes every run use the same bytes; the sequence of mt19937 is laid down by the
  // C++ standard.
  std::mt19937 engine(53);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

TEST_F(PartnerDownload, ARepliedStatusOtherThan200IsADownloadError) {
  Serve();
  struct Case {
    const char* status;
    std::string body;
    int answer;
  };
  // The status decides before the body is looked at as data: web page, noise, zero bytes and a
  // valid row all give -900. The exception is the 500 page with its known text, which means the
  // data is not ready.
  const Case table[] = {
      {"503", "<html><h1>Service Unavailable</h1></html>", -900},
      {"404", "<html><body>Not Found</body></html>", -900},
      {"502", Noise(64 * 1024), -900},
      {"503", std::string(4096, '\0'), -900},
      // A row-like body does not make an error page an answer.
      {"404", "S,2024050105010211,60.5,x,55\r\n", -900},
      // The service's page for data that is not ready yet.
      {"500", "<title>500 Internal Server Error</title>", -9004},
  };
  download->JobName = "MVNJRA";
  for (const Case& c : table) {
    lines.clear();
    Reply("real-morv-101.txt", c.body);
    Reply("real-morv-101.status", c.status);
    EXPECT_EQ(download->DownloadJobs({"MVNJRA"}, {}, {}), c.answer) << c.status;
    EXPECT_EQ(download->LastResult, c.answer) << c.status;
    // The general error line belongs to -900 alone; -9004 has its own message, checked next.
    EXPECT_EQ(Logged("　MVNJRA ダウンロード処理エラー"), c.answer == -900) << c.status;
    if (c.answer == -9004) EXPECT_TRUE(Logged("データ未アップエラー\r\n対象データが準備できていません。"));
    EXPECT_FALSE(Logged("MVNJRA　ダウンロード完了")) << c.status;
    EXPECT_FALSE(Logged("MVNJRAリアルタイムデータの認証ＯＫ")) << c.status;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data" / "MVNJRA")) << c.status;
  }
  // One request for each case: a failed request is not repeated.
  EXPECT_EQ(Requests().size(), std::size(table));
}

TEST_F(PartnerDownload, GarbageWithStatus200ImportsNothing) {
  Serve();
  download->JobName = "MVNJRA";
  // No .status file is written here, so the bodies arrive as normal answers and have to be
  // rejected by their content. The return code is left unchecked; what counts is that no day data
  // appears.
  for (const std::string& body : {Noise(64 * 1024), std::string(4096, '\0')}) {
    lines.clear();
    Reply("real-morv-101.txt", body);
    download->DownloadJobs({"MVNJRA"}, {}, {});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data" / "MVNJRA"));
  }
}

TEST_F(PartnerDownload, ACutReplyIsNeverSplitAsWhole) {
  Serve();
  struct Case {
    const char* job;
    const char* reply;
    const char* body;
    const char* cut;
    int answer;
    const char* dayLines;  // the day file of 2024-05-01, empty when none is written
  };
  // In the first case the tail 48.0,x,5 reads like a complete row, but it could equally be the
  // start of 48.0,x,55. Only the line end tells them apart, so the same row is dropped without one
  // and kept with one.
  const Case table[] = {
      // Every MVN row ends with a line end: the bytes after the last one are a cut row.
      {"MVNJRA", "real-morv-101", "S,2024050105010211,60.5,x,55\r\nS,2024050105010212,48.0,x,5", "close", 0,
       "S202405010511 60.5 55.0"},
      {"MVNJRA", "real-morv-101", "S,2024050105010211,60.5,x,55\r\nS,2024050105010212,4", "close", 0,
       "S202405010511 60.5 55.0"},
      {"MVNJRA", "real-morv-101", "S,2024050105010211,60.5,x,55", "close", 0, ""},
      // A whole reply sent the same way is taken whole.
      {"MVNJRA", "real-morv-101", "S,2024050105010211,60.5,x,55\r\nS,2024050105010212,48.0,x,5\n", "close", 0,
       "S202405010511 60.5 55.0|S202405010512 48.0  5.0"},
      // Fewer bytes than announced: the transfer fails, nothing is saved.
      {"MVNJRA", "real-morv-101", "S,2024050105010211,60.5,x,55\r\nS,2024050105010212,48.0,x,5\r\n", "short", -900,
       ""},
      {"ZRNJRA", "real-zor-101", "2024050105010201,1,0,2,0,3\r\n2024050105010202,1,0", "short", -900, ""},
  };
  for (const Case& c : table) {
    const std::string what = std::string(c.cut) + " " + c.body;
    lines.clear();
    // Day files of the case before would otherwise be read as this case's result.
    std::filesystem::remove_all(dir.path() / "Data");
    Reply(std::string(c.reply) + ".txt", c.body);
    Reply(std::string(c.reply) + ".cut", c.cut);
    download->JobName = c.job;
    EXPECT_EQ(download->DownloadJobs({c.job}, {}, {}), c.answer) << what;
    // True when bytes follow the last line end. With no line end at all, find_last_of gives npos,
    // which also differs from the last index, so a lone unfinished row counts as dropped.
    const bool dropped = std::string(c.body).find_last_of("\r\n") != std::strlen(c.body) - 1;
    // The message about a cut row is expected only when the transfer itself succeeded. A short
    // transfer fails as a whole and logs the download error instead.
    EXPECT_EQ(Logged("　" + std::string(c.job) + " 最終行が途中で切れているため取り込みません"),
              c.answer == 0 && dropped)
        << what;
    EXPECT_EQ(Logged("　" + std::string(c.job) + " ダウンロード処理エラー"), c.answer == -900) << what;
    std::string day;
    const auto file = Day(c.job, "2024", "0501");
    if (std::filesystem::exists(file)) {
      std::vector<std::string> written;
      ReadRawLines(file, written);
      // Joins the first 23 characters of each written row with a bar, the form used in the table's
      // dayLines.
      for (const std::string& l : written) day += (day.empty() ? "" : "|") + l.substr(0, 23);
    }
    EXPECT_EQ(day, c.dayLines) << what;
    std::filesystem::remove(replies / (std::string(c.reply) + ".cut"));
  }
}

TEST_F(PartnerDownload, TheCatalogueNamesTheJobsItKnows) {
  Serve();
  // The catalogue file is written in Shift_JIS. It lists MVNJRA only, so that job is logged under
  // its display name while MVNNAR falls back to its code.
  Write(dir.path() / "Data" / "item.dat", platform::Utf8ToSjis("MORVENA2指数(中央),MVNJRA,1,0,0\r\n"));
  TSisu catalogue(dir.path());
  catalogue.LoadSisuItem();
  Sisu = &catalogue;
  Reply("real-morv-101.txt", "S,2024050105010211,60.5\r\n");
  Reply("real-morv-200.txt", "S,2024050130010211,60.5\r\n");
  download->DownloadJobs({"MVNJRA", "MVNNAR"}, {}, {});
  // The catalogue is a local object, so the pointer must be cleared before the test returns.
  Sisu = nullptr;
  EXPECT_TRUE(Logged("MORVENA2指数(中央)リアルタイムデータの認証ＯＫ"));
  EXPECT_TRUE(Logged("MVNNARリアルタイムデータの認証ＯＫ"));
}

TEST_F(PartnerDownload, NoServerIsADownloadError) {
  // Serve() is not called: the address names a port where nothing listens, so the connection
  // itself fails.
  Write(dir.path() / "platform.ini", "[Net]\r\nPartnerBaseUrl=http://127.0.0.1:" + std::to_string(ClosedPort()) + "\r\n");
  download->JobName = "QXIJRA";
  EXPECT_EQ(download->DownloadJobs({"QXIJRA"}, kFirst, kLast), -900);
  EXPECT_TRUE(Logged("　QXIJRA ダウンロード処理エラー"));
  EXPECT_EQ(download->LastResult, -900);
}

TEST_F(PartnerDownload, SingleJobAndCancelLimitTheRequests) {
  Serve();
  Reply("real-morv-101.txt", "S,2024050105010211,60.5\r\n");
  download->SingleJob = true;
  // Dates are given, yet SingleJob limits the job to its real-time request.
  EXPECT_EQ(download->DownloadJobs({"MVNJRA"}, kFirst, kLast), 0);
  EXPECT_EQ(Requests(), std::vector<std::string>{kReal + Query() + "&sh=morv&bc=101"});

  // Cancelled while the first request waits for its reply: that request ends, the job makes
  // no past request, nothing is split, the second job is not run.
  download->SingleJob = false;
  // Restarts the count, and also clears the trigger: the callback below cancels as soon as this
  // file exists, which is once the server has received a request.
  std::filesystem::remove(replies / "requests.txt");
  dialogs->SetOnProcessMessages([this] {
    if (std::filesystem::exists(replies / "requests.txt")) download->CancelRequested = true;
  });
  std::filesystem::remove_all(dir.path() / "Data");
  EXPECT_EQ(download->DownloadJobs({"MVNJRA", "MVNNAR"}, kFirst, kLast), -901);
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data"));

  // requests.txt is still there and the test has not reset the cancel flag, so this call ends with
  // -901 without sending anything and the count stays at 1.
  EXPECT_EQ(download->DownloadJobs({"MVNJRA"}, kFirst, kLast), -901);
  EXPECT_EQ(Requests().size(), 1u);
}

// A server that sends its header and then nothing, or a byte every five seconds: the window's
// timers keep firing while the request waits, and キャンセル ends it within a second.
TEST_F(PartnerDownload, AStalledServerKeepsTheWindowAliveAndYieldsToCancel) {
  Serve();
  Reply("real-morv-101.txt", "S,2024050105010211,60.5\r\n");
  for (const char* stall : {"header", "trickle"}) {
    Reply("real-morv-101.stall", stall);
    // The round before left the flag set, which would end this one before it started waiting.
    download->CancelRequested = false;
    download->SingleJob = true;
    // Let messages through as the program does: the test's timer stands for the window's own.
    dialogs->SetOnProcessMessages([] { QCoreApplication::processEvents(); });
    int ticks = 0;
    steady_clock::time_point cancelledAt{};
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      // Thirty ticks of 50 ms put the cancel about 1.5 seconds into the wait. Testing for equality
      // records the time once, even if more ticks follow.
      if (++ticks == 30) {
        download->CancelRequested = true;
        cancelledAt = steady_clock::now();
      }
    });
    timer.start();
    EXPECT_EQ(download->DownloadJobs({"MVNJRA"}, kFirst, kLast), -901) << stall;
    const auto ended = steady_clock::now();
    timer.stop();
    // The timer can fire only while events are being processed, so this count shows that the
    // waiting request let them through.
    EXPECT_GE(ticks, 30) << stall;
    // Without a recorded time the subtraction below would measure from the clock's epoch.
    ASSERT_NE(cancelledAt, steady_clock::time_point{}) << stall;
    EXPECT_LT(ended - cancelledAt, seconds(1)) << stall;
    EXPECT_FALSE(Logged("MVNJRA　ダウンロード完了")) << stall;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data" / "MVNJRA")) << stall;
  }
}

TEST_F(PartnerDownload, HttpsWithTheCaFileOfTheSettings) {
  TempDir certs("fenlow-tls");
  // Replaces the fixture's plain server with one that speaks TLS. It has its own port, so Serve()
  // has to come afterwards.
  server = std::make_unique<PartnerServer>(replies, std::vector<std::string>{"--tls", certs.path().string()});
  if (server->FirstLine() == "NOTLS") GTEST_SKIP() << "openssl cannot make a test certificate";
  Serve("https");
  Reply("real-PLX-101.txt", "2024050105010201,1,0,2,0,3\r\n");
  download->JobName = "PLXJRA";
  EXPECT_EQ(download->DownloadMiradelReal("PLXJRA"), -900) << "an unknown certificate is refused";
  // The server and its certificate stay the same; only the CA file in platform.ini is new, and it
  // takes effect on the next request.
  Serve("https", (certs.path() / "cert.pem").string());
  EXPECT_EQ(download->DownloadMiradelReal("PLXJRA"), 0);
  EXPECT_TRUE(std::filesystem::exists(download->TempFile("PLXJRA")));
}

TEST(PartnerQuery, ServiceAndVenueValues) {
  // The first three letters of the job pick the service value, whose case matters: PLX stays in
  // capitals while the others are lower case. An unknown prefix gives an empty string.
  const std::pair<const char*, const char*> services[] = {{"MVNJRA", "morv"}, {"ZRNJRA", "zor"}, {"PLXJRA", "PLX"},
                                                          {"QXINAR", "qxi"},  {"ABCJRA", ""}};
  for (const auto& [job, value] : services) EXPECT_EQ(TDownload::GetServiceValue(job), value) << job;
  const std::pair<const char*, const char*> venues[] = {
      {"JRA", "101"}, {"NAN", "102"}, {"HOK", "103"}, {"IWA", "104"}, {"KAN", "105"}, {"TOK", "106"}, {"HYO", "107"},
      {"FUK", "108"}, {"KOC", "109"}, {"SAG", "110"}, {"BAN", "111"}, {"NAR", "200"}, {"XYZ", ""}};
  // The last three letters pick the venue code, so MVNTOK gives 106; an unknown ending gives an
  // empty string.
  for (const auto& [area, value] : venues) EXPECT_EQ(TDownload::GetVenueCode(std::string("MVN") + area), value) << area;
}

}  // namespace
