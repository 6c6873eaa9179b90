#include "core/UnitInetUtility.h"

#include <curl/curl.h>

#include <cctype>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string_view>

#include "platform/CurlTransfer.h"
#include "platform/DialogService.h"
#include "platform/NetworkLimits.h"

bool CurlReady() {
  static std::once_flag once;
  static CURLcode result = CURLE_FAILED_INIT;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result == CURLE_OK;
}

namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Receiver {
  std::string* stream;
  std::size_t limit;
};

// Appends a block to the stream; answering less than the block aborts the transfer, which is
// how a body over the limit (or memory running out) ends it.
std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* receiver = static_cast<Receiver*>(user);
  const std::size_t bytes = size * count;
  if (bytes > receiver->limit - receiver->stream->size()) return 0;
  try {
    receiver->stream->append(data, bytes);
  } catch (const std::exception&) {
    return 0;
  }
  return bytes;
}

// The header text holds whole lines separated by CRLF (or LF); each line goes out as it is.
std::unique_ptr<curl_slist, ListDeleter> HeaderLines(std::string_view header) {
  std::unique_ptr<curl_slist, ListDeleter> list;
  while (!header.empty()) {
    const std::size_t end = header.find('\n');
    std::string_view line = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    curl_slist* grown = curl_slist_append(list.get(), std::string(line).c_str());
    if (grown == nullptr) throw std::bad_alloc();
    list.release();
    list.reset(grown);
  }
  return list;
}

// The scheme is case-insensitive; a URL without one is fetched as plain http.
bool IsHttpsUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  return true;
}

}  // namespace

THttpEx::THttpEx() = default;
THttpEx::~THttpEx() = default;

bool THttpEx::Fetch() {
  ResponseCode = 0;
  Cancelled = false;
  TransferError = "libcurl could not start";
  if (!CurlReady()) return false;
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return false;
  CURL* handle = curl.get();
  const auto headers = HeaderLines(Header);
  Receiver receiver{&Stream, MaxBodySize};

  curl_easy_setopt(handle, CURLOPT_URL, URL.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  // Only web addresses: a URL from a settings file must not read a local file or talk to
  // another kind of server, nor may a redirect lead there. A fetch asked for over https stays
  // on https: a redirect to plain http fails the transfer instead of sending the request, and
  // what comes back, in clear.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, IsHttpsUrl(URL) ? "https" : "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CaFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, CaFile.c_str());
  // A server that stalls ends the fetch long before the total limit.
  platform::NetworkLimits limits;
  limits.ConnectTimeoutMs = ConnectTimeoutMs;
  platform::ApplyNetworkLimits(handle, limits);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, TimeoutMs);
  // Refuses an announced length over the limit before any of it arrives; the write callback
  // stops a body that announces none.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBodySize));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &receiver);

  const auto letMessagesThrough = [] {
    platform::ProcessMessages();
    return true;
  };
  const auto result = static_cast<CURLcode>(
      platform::PerformTransfer(handle, WhileWaiting ? WhileWaiting : std::function<bool()>(letMessagesThrough)));
  Cancelled = result == CURLE_ABORTED_BY_CALLBACK;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &ResponseCode);
  TransferError = result == CURLE_OK ? std::string() : std::string(curl_easy_strerror(result));
  return result == CURLE_OK && !Stream.empty();
}

int THttpEx::Get() {
  try {
    Stream.clear();
    if (Fetch()) {
      Body = Stream;
      return 0;
    }
  } catch (const std::exception&) {
    // Callers log their own failure.
  }
  Body.clear();
  return -900;
}

namespace {

// The interface carries traffic: configured up and, where the kernel reports it, with its link.
// An interface the kernel reports nothing about counts as up.
bool InterfaceUp(const std::filesystem::path& sysClassNet, const std::string& name) {
  if (name.empty() || name == "lo" || name.find('/') != std::string::npos || name == "." || name == "..") {
    return false;
  }
  std::ifstream flagsFile(sysClassNet / name / "flags");
  std::string flags;
  if (flagsFile >> flags) {
    constexpr unsigned long kIffUp = 0x1;
    constexpr unsigned long kIffLoopback = 0x8;
    unsigned long value = 0;
    try {
      value = std::stoul(flags, nullptr, 16);
    } catch (const std::exception&) {
      return false;
    }
    if ((value & kIffUp) == 0 || (value & kIffLoopback) != 0) return false;
  }
  std::ifstream stateFile(sysClassNet / name / "operstate");
  std::string state;
  if (stateFile >> state) return state == "up" || state == "unknown";
  return true;
}

constexpr unsigned long kRtfUp = 0x1;
constexpr unsigned long kRtfReject = 0x200;

unsigned long HexValue(const std::string& text) {
  try {
    return std::stoul(text, nullptr, 16);
  } catch (const std::exception&) {
    return 0;
  }
}

// /proc/net/route: a header line, then Iface Destination Gateway Flags RefCnt Use Metric Mask ...
bool Ipv4DefaultRoute(const std::filesystem::path& procNet, const std::filesystem::path& sysClassNet) {
  std::ifstream table(procNet / "route");
  std::string line;
  if (!std::getline(table, line)) return false;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
    if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask)) continue;
    const bool isDefault = HexValue(destination) == 0 && HexValue(mask) == 0;
    const unsigned long routeFlags = HexValue(flags);
    if (isDefault && (routeFlags & kRtfUp) != 0 && (routeFlags & kRtfReject) == 0 &&
        InterfaceUp(sysClassNet, iface)) {
      return true;
    }
  }
  return false;
}

// /proc/net/ipv6_route: destination, prefix length, source, its length, next hop, metric,
// reference count, use, flags, interface.
bool Ipv6DefaultRoute(const std::filesystem::path& procNet, const std::filesystem::path& sysClassNet) {
  std::ifstream table(procNet / "ipv6_route");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCnt, use, flags, iface;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCnt >> use >>
          flags >> iface)) {
      continue;
    }
    const bool isDefault =
        destination.find_first_not_of('0') == std::string::npos && HexValue(prefix) == 0;
    const unsigned long routeFlags = HexValue(flags);
    if (isDefault && (routeFlags & kRtfUp) != 0 && (routeFlags & kRtfReject) == 0 &&
        InterfaceUp(sysClassNet, iface)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool SystemHasInternetRoute(const std::filesystem::path& procNet, const std::filesystem::path& sysClassNet) {
  return Ipv4DefaultRoute(procNet, sysClassNet) || Ipv6DefaultRoute(procNet, sysClassNet);
}
