#include "platform/NetworkLimits.h"

#include <curl/curl.h>

namespace platform {

void ApplyNetworkLimits(void* curlHandle, const NetworkLimits& limits) {
  CURL* handle = curlHandle;
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits.ConnectTimeoutMs);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.LowSpeedBytesPerSecond);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.StallSeconds);
  // A mail or FTP server that reads a command and never answers is not a slow transfer: libcurl
  // waits for its reply under this limit (two minutes by default) rather than the low-speed one.
  curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.StallSeconds);
}

}  // namespace platform
