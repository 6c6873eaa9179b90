#pragma once
// Runs libcurl transfers so that the caller keeps control while the network is slow: instead of
// blocking in the library until the transfer ends, the calling thread waits at most a twentieth
// of a second at a time and calls the caller's `wait` in between (the windows let their
// messages through there and answer whether the user cancelled). A transfer that `wait` stops
// ends within that twentieth of a second.
//
// The transfers made through one CurlTransfer share its connections: an FTP login made by one
// perform is used by the next.

#include <functional>

namespace platform {

class CurlTransfer {
 public:
  CurlTransfer();
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // How long one wait for the network lasts before `wait` is called again.
  static constexpr int kWaitSliceMs = 50;

  // Performs the libcurl easy handle `curlHandle` (a CURL*) to its end and answers its CURLcode.
  // `wait` (may be empty) is called about every kWaitSliceMs while the transfer runs; when it
  // answers false the transfer stops and the answer is CURLE_ABORTED_BY_CALLBACK.
  int Perform(void* curlHandle, const std::function<bool()>& wait);

 private:
  void* multi_ = nullptr;
};

// One transfer through a CurlTransfer of its own.
int PerformTransfer(void* curlHandle, const std::function<bool()>& wait);

}  // namespace platform
