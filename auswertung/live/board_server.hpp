#pragma once
// The board's web server: the page at "/", the state at "/stand.json" and
// the state as Server-Sent Events at "/ereignisse"; no other route, no file.
// One thread serves every connection from an event loop: a request's head is
// taken as its bytes arrive, with no thread waiting for it, so slow clients
// hold up nobody. Every head must arrive within a bounded time and size, each
// connection carries one request, and an event client that stops reading or
// leaves is dropped.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "auswertung/live/event_hub.hpp"

namespace rundomat::auswertung::live {

struct BoardServerLimits {
  std::size_t eventClients = 64;
  // Connections at once, those still sending their request included.
  std::size_t connections = 512;
  std::chrono::milliseconds requestTime{5000};
  std::size_t requestBytes = 16 * 1024;
  // A client that takes no bytes for this long is dropped; counted in whole
  // seconds, at least one.
  std::chrono::milliseconds writeStall{5000};
  // A quiet event stream hears at least this often.
  std::chrono::milliseconds heartbeat{2000};
};

class BoardServer {
 public:
  // The hub's newest state is what "/stand.json" gives and what the events
  // carry.
  BoardServer(EventHub& hub, std::string_view page, BoardServerLimits limits = {});
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Takes the address and port (0: any free port); the error says why not,
  // e.g. a port in use. On a loopback address only requests whose Host names
  // a loopback address or "localhost" with the port are answered, so that a
  // page elsewhere whose name was pointed at this computer reads nothing.
  std::error_code Bind(const std::string& address, int port);
  int Port() const;
  // Serves until Stop; from a thread of its own.
  void Serve();
  // Ends Serve and the hub's event streams; from any thread.
  void Stop();

 private:
  class Loop;
  EventHub& hub_;
  std::unique_ptr<Loop> loop_;
};

}  // namespace rundomat::auswertung::live
