// Whether the machine counts as online, from routing tables and interface states written by the
// test in the shapes the kernel gives them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/UnitInetUtility.h"
#include "platform/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The reader has to get past this heading line, which the test puts before the routes just as the
// kernel does.
constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// eth0 up with its link, wlan0 up without, tun0 up with the kernel saying nothing of its link.
struct Interface {
  const char* name;
  // Hexadecimal as in sysfs; the lowest bit says that the interface is up, so 0x1003 is up and
  // 0x1002 is not.
  const char* flags;
  // The link state is separate from the flags: wlan0 is up by its flags and still has no link.
  const char* operstate;
};
const Interface kInterfaces[] = {{"eth0", "0x1003", "up"},
                                 {"wlan0", "0x1003", "down"},
                                 {"eth1", "0x1002", "down"},
                                 {"tun0", "0x1091", "unknown"},
                                 {"lo", "0x9", "unknown"}};

struct RouteCase {
  const char* name;
  // Further lines are joined by plain concatenation, so each must end with its own newline.
  std::string ipv4;  // lines after the header
  std::string ipv6;
  bool online;
};

// Carries no state; each case builds its own two folders.
class SystemInternetRoute : public ::testing::TestWithParam<RouteCase> {};

// Writes the same interfaces for every case and only varies the routes, so the result depends on
// which interface the default route names.
TEST_P(SystemInternetRoute, DefaultRouteOnAWorkingInterface) {
  TempDir dir;
  for (const Interface& i : kInterfaces) {
    fs::create_directories(dir / "net" / i.name);
    // The newline imitates the kernel, whose files end with one; the reader must not trip over it
    // when comparing the state.
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "net" / i.name / "flags", std::string(i.flags) + "\n"));
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "net" / i.name / "operstate", std::string(i.operstate) + "\n"));
  }
  fs::create_directories(dir / "proc");
  ASSERT_TRUE(platform::WriteFileAtomically(dir / "proc" / "route", kRouteHeader + GetParam().ipv4));
  ASSERT_TRUE(platform::WriteFileAtomically(dir / "proc" / "ipv6_route", GetParam().ipv6));

  // Both folders are passed in, so the answer comes from the files above and not from the network
  // of the machine running the test.
  EXPECT_EQ(SystemHasInternetRoute(dir / "proc", dir / "net"), GetParam().online);
}

// An active route with a destination and mask that are not zero. It reaches the local network only
// and must not count as a way to the internet.
const std::string kLocalNet = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
// Its zero destination and prefix length look like a default route, but it sits on lo and carries
// the reject flag. An IPv6 reader that checks the destination alone would wrongly report online.
const std::string kV6LoopbackReject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

// Destination and mask of zero make it a default route. Flags 0003 mean up and through a gateway;
// passing 0002 clears the up bit and leaves everything else the same.
std::string V4Default(const char* iface, const char* flags = "0003") {
  return std::string(iface) + "\t00000000\t010200C0\t" + flags + "\t0\t0\t0\t00000000\t0\t0\t0\n";
}
// The IPv6 table has no heading, and the interface name is the last column, after a run of blanks.
std::string V6Default(const char* iface) {
  return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     " +
         std::string(iface) + "\n";
}

// Most offline cases spoil one condition of a working route: no link, interface down, route not
// up, or loopback. An unknown link state still counts as working, since tunnels report no more
// than that. Either IP version is enough. The names become part of the test names, so they must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tables, SystemInternetRoute,
    ::testing::Values(RouteCase{"v4Default", kLocalNet + V4Default("eth0"), kV6LoopbackReject, true},
                      RouteCase{"onlyTheLocalNet", kLocalNet, kV6LoopbackReject, false},
                      RouteCase{"noLink", V4Default("wlan0"), "", false},
                      RouteCase{"interfaceDown", V4Default("eth1"), "", false},
                      RouteCase{"routeNotUp", V4Default("eth0", "0002"), "", false},
                      RouteCase{"linkStateUnknown", V4Default("tun0"), "", true},
                      RouteCase{"loopback", V4Default("lo"), "", false},
                      RouteCase{"v6Only", "", V6Default("eth0"), true},
                      RouteCase{"nothing", "", "", false}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// Neither folder is created, so the function must answer false on files it cannot open, without an
// exception.
TEST(SystemInternetRouteFiles, MissingTablesMeanOffline) {
  TempDir dir;
  EXPECT_FALSE(SystemHasInternetRoute(dir / "proc", dir / "net"));
}

}  // namespace
