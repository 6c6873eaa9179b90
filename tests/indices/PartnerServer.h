#pragma once
// The partner service's stand-in (tests/data/partner_test_server.py) on 127.0.0.1: it answers the
// reply files of a folder and records every request there.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LocalServer.h"

class PartnerServer : public LocalServer {
 public:
  PartnerServer(const std::filesystem::path& folder, std::vector<std::string> tls = {})
      : LocalServer(Command(folder, std::move(tls))) {}

 private:
  static std::vector<std::string> Command(const std::filesystem::path& folder, std::vector<std::string> tls) {
    KeepProxiesOffLocalhost();
    std::vector<std::string> argv{"python3", std::string(FENLOW_TEST_DATA) + "/partner_test_server.py",
                                  folder.string()};
    argv.insert(argv.end(), tls.begin(), tls.end());
    return argv;
  }
};

// platform.ini of the program folder pointing the partner service at the stand-in.
inline std::string PartnerPlatformIni(const std::string& scheme, int port, const std::string& caFile = {}) {
  return "[Net]\r\nPartnerBaseUrl=" + scheme + "://127.0.0.1:" + std::to_string(port) + "/\r\nCaFile=" + caFile + "\r\n";
}
