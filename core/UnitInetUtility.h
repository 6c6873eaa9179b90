#pragma once
// HTTP GET of one URL into memory (the partner service's data files). The whole body is kept,
// byte for byte, in `Stream` and, after a successful `Get`, in `Body`. The HTTP status is not
// judged here: an error page the server sends is a body like any other, and the caller reads
// it. Time-outs and a size limit keep a slow or hostile server from hanging the program or
// filling its memory.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

// libcurl's global state, set up once per process and left for the process's end; false when
// it cannot be set up. Every client of libcurl asks here first.
bool CurlReady();

class THttpEx {
 public:
  static constexpr long kDefaultConnectTimeoutMs = 10'000;  // the program's shared connect limit
  static constexpr long kDefaultTimeoutMs = 300'000;
  static constexpr std::size_t kDefaultMaxBodySize = 64u * 1024u * 1024u;

  THttpEx();
  ~THttpEx();
  THttpEx(const THttpEx&) = delete;
  THttpEx& operator=(const THttpEx&) = delete;

  // Additional request header lines (CRLF between lines), sent as they are; empty for none.
  std::string Header;
  std::string URL;
  // The body of the last successful Get; emptied when a Get fails.
  std::string Body;
  // The bytes received by the last Get, also when it failed part way; cleared at every Get.
  std::string Stream;

  // Time to make the connection, and for the whole transfer, in milliseconds.
  long ConnectTimeoutMs = kDefaultConnectTimeoutMs;
  long TimeoutMs = kDefaultTimeoutMs;
  // A body longer than this fails the fetch.
  std::size_t MaxBodySize = kDefaultMaxBodySize;
  // Certificates to trust for HTTPS instead of the system's (a test server's); empty for the
  // system's. Certificates and host names are always verified.
  std::string CaFile;

  // Called about twenty times a second while the fetch waits for the network, on the calling
  // thread; answering false stops the fetch (Cancelled). Empty: messages are let through, so
  // the windows keep painting, and the fetch is never stopped.
  std::function<bool()> WhileWaiting;
  // The last Get or Fetch was stopped by WhileWaiting.
  bool Cancelled = false;

  // The HTTP status of the last Get or Fetch; 0 when no answer came.
  long ResponseCode = 0;
  // Why the last transfer failed (no connection, a time-out, a body over the limit ...); empty
  // when it ended without error, an empty body included.
  std::string TransferError;

  // Fetches URL into Body and Stream: 0 on success, -900 on failure (nothing read, a transfer
  // error such as fewer bytes than the announced length or a broken chunk, a time-out, a body
  // over the limit). Success says nothing of the HTTP status: read ResponseCode.
  int Get();
  // The transfer part of Get: true when bytes were read and the transfer ended without error.
  bool Fetch();
};

// Whether the machine has a way out, as the system sees it: a default route (IPv4 or IPv6) that
// is up, through an interface other than loopback that is up and has its link. The routing
// tables are read from `procNet` (files "route" and "ipv6_route"), the interfaces' state from
// `sysClassNet`/<interface>/flags and operstate; tests point both at folders of their own.
bool SystemHasInternetRoute(const std::filesystem::path& procNet = "/proc/net",
                            const std::filesystem::path& sysClassNet = "/sys/class/net");
