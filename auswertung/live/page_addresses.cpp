/*
 * Turns the address and port of a listening server into the URLs a browser can open. An address
 * naming one host yields just its own URL. A wildcard yields a loopback URL plus one for each
 * usable address in the system's interface list, those on the default route's interface first.
 * Nothing is kept between calls, so each result reflects the interfaces at that moment.
 */
#include "auswertung/live/page_addresses.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace rundomat::auswertung::live {
namespace {

std::string Url(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

bool IsLoopbackText(const std::string& address) {
  in_addr v4{};
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return address == "localhost" || (::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6));
}

// The interface the default IPv4 route leaves by; empty without one.
std::string DefaultRouteInterface() {
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // the headings
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string interface, destination;
    // The table writes destinations in hex, all zeros for the default route; the first such row
    // wins.
    if (fields >> interface >> destination && destination == "00000000") return interface;
  }
  return {};
}

struct Found {
  std::string interface;
  std::string address;
};

// The addresses other devices can reach: no loopback, no link-local ones
// (those need the interface's name to be used), only interfaces that are up.
std::vector<Found> NetworkAddresses(bool withIPv6) {
  std::vector<Found> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An entry can come without an address, so the null test must precede the reads of sa_family
    // below.
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      const in_addr& v4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
      const std::uint32_t host = ntohl(v4.s_addr);
      if ((host >> 24) == 127 || (host >> 16) == 0xA9FE) continue;  // 127/8, 169.254/16
      ::inet_ntop(AF_INET, &v4, text, sizeof text);
    } else if (withIPv6 && entry->ifa_addr->sa_family == AF_INET6) {
      const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
      if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6)) continue;
      ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    } else {
      continue;
    }
    // Both texts are copied into strings here, so they outlive the freed list.
    found.push_back({entry->ifa_name, text});
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace

PageAddresses FindPageAddresses(const std::string& address, int port) {
  const bool everyV4 = address == "0.0.0.0";
  const bool every = address == "::";
  if (!everyV4 && !every) {
    const auto reach = IsLoopbackText(address) ? PageAddresses::Reach::kThisComputer
                                               : PageAddresses::Reach::kOneAddress;
    return {reach, Url(address, port), {}};
  }
  std::vector<Found> found = NetworkAddresses(every);
  const std::string routed = DefaultRouteInterface();
  // Stable, so the system's order holds within both groups; an empty `routed` matches no interface
  // and changes nothing.
  std::stable_partition(found.begin(), found.end(), [&](const Found& f) { return f.interface == routed; });
  PageAddresses page{PageAddresses::Reach::kEveryAddress, Url("127.0.0.1", port), {}};
  for (const Found& f : found) page.network.push_back(Url(f.address, port));
  return page;
}

}  // namespace rundomat::auswertung::live
