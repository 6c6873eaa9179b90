#pragma once
// The time limits every libcurl call of the program shares (web, mail, FTP): a server that does
// not answer the connection, or that goes silent in the middle of a request, ends the call
// instead of holding the user for minutes. A download that keeps moving, however slowly, is
// never cut by these limits; each caller keeps its own total limit for that.

namespace platform {

struct NetworkLimits {
  // The TCP (and TLS) connection.
  long ConnectTimeoutMs = 10'000;
  // A transfer slower than this many bytes a second for StallSeconds ends; the same number of
  // seconds bounds the wait for each reply of a mail or FTP server.
  long LowSpeedBytesPerSecond = 1;
  long StallSeconds = 30;
};

// Sets the limits on a libcurl easy handle (a CURL*, before its curl_easy_perform); the header
// keeps libcurl's own out of the headers that include this one.
void ApplyNetworkLimits(void* curlHandle, const NetworkLimits& limits = {});

}  // namespace platform
