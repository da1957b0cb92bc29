#pragma once
// Where the board's page can be opened: on this computer, and, when the
// server listens on more than the loopback, under each address this computer
// has in a network, so that a television or phone there can open it.

#include <string>
#include <vector>

namespace rundomat::auswertung::live {

struct PageAddresses {
  enum class Reach { kThisComputer, kOneAddress, kEveryAddress };
  Reach reach = Reach::kThisComputer;
  // The address to open on this computer; with kOneAddress also the one
  // for other devices.
  std::string local;
  // With kEveryAddress, the addresses for other devices, that of the network
  // with the default route first; empty without a network.
  std::vector<std::string> network;
};

// `address` as the server was bound to it: 0.0.0.0 (every IPv4 address),
// :: (every address), or one address.
PageAddresses FindPageAddresses(const std::string& address, int port);

}  // namespace rundomat::auswertung::live
