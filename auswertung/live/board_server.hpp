#pragma once
// The board's web server: the page at "/", the state at "/stand.json" and
// the state as Server-Sent Events at "/ereignisse"; no other route, no file.
// Every request is read within a bounded time and size, each connection
// carries one request, and an event client that stops reading is dropped.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "auswertung/live/event_hub.hpp"

namespace rundomat::live {

struct BoardServerLimits {
  std::size_t eventClients = 64;
  // Workers beyond the event clients, for the page and the state.
  std::size_t otherWorkers = 16;
  std::chrono::milliseconds requestTime{5000};
  std::size_t requestBytes = 16 * 1024;
  // A client that takes no bytes for this long is dropped.
  std::chrono::milliseconds writeStall{5000};
  // An event client hears at least this often, so a gone one is noticed.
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
  // e.g. a port in use.
  std::error_code Bind(const std::string& address, int port);
  int Port() const { return port_; }
  // Serves until Stop; from a thread of its own.
  void Serve();
  // Ends Serve: closes the hub's clients and waits for the workers.
  void Stop();

 private:
  class Server;
  EventHub& hub_;
  BoardServerLimits limits_;
  std::unique_ptr<Server> server_;
  int port_ = 0;
};

}  // namespace rundomat::live
