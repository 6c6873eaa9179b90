#include "platform/CurlTransfer.h"

#include <curl/curl.h>

#include <chrono>

namespace platform {

namespace {

// libcurl asks here between its steps; a stop answered here ends the transfer the library's own
// way, closing the connection instead of finishing the protocol's dialogue with a silent server.
int Progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return *static_cast<bool*>(stop) ? 1 : 0; }

}  // namespace

CurlTransfer::CurlTransfer() : multi_(curl_multi_init()) {}

CurlTransfer::~CurlTransfer() {
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

int CurlTransfer::Perform(void* curlHandle, const std::function<bool()>& wait) {
  CURL* easy = curlHandle;
  auto* multi = static_cast<CURLM*>(multi_);
  if (multi == nullptr || easy == nullptr) return CURLE_FAILED_INIT;
  bool stop = false;
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &stop);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  using Steady = std::chrono::steady_clock;
  const auto slice = std::chrono::milliseconds(kWaitSliceMs);
  auto lastWait = Steady::now();
  Steady::time_point stoppedAt{};
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    bool done = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
        done = true;
      }
    }
    if (done) break;
    // While bytes keep coming the loop turns fast; the caller is asked at the same pace as
    // when the network is silent, not at every block.
    const auto now = Steady::now();
    if (wait && now - lastWait >= slice) {
      lastWait = now;
      if (!stop && !wait()) {
        stop = true;
        stoppedAt = now;
      }
    }
    // In a state where libcurl does not ask, the transfer is taken away from it.
    if (stop && now - stoppedAt > 4 * slice) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_poll(multi, nullptr, 0, kWaitSliceMs, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(multi, easy);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
  return result;
}

int PerformTransfer(void* curlHandle, const std::function<bool()>& wait) {
  CurlTransfer transfer;
  return transfer.Perform(curlHandle, wait);
}

}  // namespace platform
