#include "auswertung/live/board_server.hpp"

#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace rundomat::live {
namespace {

using Clock = std::chrono::steady_clock;

// The library listens with a backlog of 5; a room full of phones opening the
// page at once should not wait for their connection attempts to be repeated.
constexpr int kListenBacklog = 128;
// Small send buffers let a client that stops reading be noticed after a few
// states instead of after megabytes.
constexpr int kSendBuffer = 32 * 1024;

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

std::pair<std::string, int> Address(int sock, bool peer) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? ::getpeername(sock, raw, &length) : ::getsockname(sock, raw, &length)) != 0) return {"", -1};
  char host[NI_MAXHOST] = {};
  char port[NI_MAXSERV] = {};
  if (::getnameinfo(raw, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return {"", -1};
  }
  return {host, std::atoi(port)};
}

// One connection: reads end at the request's deadline or its byte limit, a
// write gives up when the client takes nothing for the stall time.
class BoundedStream final : public httplib::Stream {
 public:
  BoundedStream(int sock, const BoardServerLimits& limits)
      : sock_(sock), limits_(limits), readDeadline_(Clock::now() + limits.requestTime) {}

  bool is_readable() const override {
    pollfd p{sock_, POLLIN, 0};
    return ::poll(&p, 1, MillisecondsUntil(readDeadline_)) > 0 && (p.revents & POLLIN) != 0;
  }

  // Also false once the client has closed its side, so an event client that
  // left frees its place at the next look, not at the next write.
  bool is_writable() const override {
    pollfd p{sock_, POLLOUT | POLLRDHUP, 0};
    const int timeout = static_cast<int>(limits_.writeStall.count());
    if (::poll(&p, 1, timeout) <= 0) return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0 && (p.revents & POLLOUT) != 0;
  }

  ssize_t read(char* ptr, size_t size) override {
    if (bytesRead_ >= limits_.requestBytes || !is_readable()) return -1;
    size = std::min(size, limits_.requestBytes - bytesRead_);
    ssize_t n;
    do {
      n = ::recv(sock_, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) bytesRead_ += static_cast<std::size_t>(n);
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::size_t sent = 0;
    while (sent < size) {
      pollfd p{sock_, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(limits_.writeStall.count())) <= 0) return -1;
      const ssize_t n = ::send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n < 0) return -1;
      sent += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(sent);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    std::tie(ip, port) = Address(sock_, true);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    std::tie(ip, port) = Address(sock_, false);
  }
  socket_t socket() const override { return sock_; }

 private:
  int sock_;
  const BoardServerLimits& limits_;
  Clock::time_point readDeadline_;
  std::size_t bytesRead_ = 0;
};

std::string EventMessage(const std::string& state) { return "event: stand\ndata: " + state + "\n\n"; }

}  // namespace

// The library's server with connections handled here: one request each,
// through the bounded stream above.
class BoardServer::Server final : public httplib::Server {
 public:
  explicit Server(const BoardServerLimits& limits) : limits_(limits) {}

  void ListenWithRoomForBursts() { ::listen(svr_sock_, kListenBacklog); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    const int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    BoundedStream stream(sock, limits_);
    bool closed = false;
    const bool served = process_request(stream, true, closed, nullptr);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
  }

  const BoardServerLimits& limits_;
};

namespace {

void ServeEvents(EventHub& hub, const BoardServerLimits& limits, httplib::Response& res) {
  std::shared_ptr<EventHub::Subscription> subscription = hub.Subscribe();
  if (!subscription) {
    res.status = 503;
    res.set_header("Retry-After", "10");
    res.set_content("Zu viele Zuschauer verbunden.\n", "text/plain; charset=utf-8");
    return;
  }
  auto greeted = std::make_shared<bool>(false);
  res.set_chunked_content_provider(
      "text/event-stream", [subscription, greeted, &limits](std::size_t, httplib::DataSink& sink) {
        // A browser that lost the server asks again after a second.
        if (!*greeted) {
          *greeted = true;
          return sink.write("retry: 1000\n\n", 13);
        }
        // A quiet stream gets a comment now and then, so that a client
        // that has gone is noticed and its place freed.
        std::shared_ptr<const std::string> state;
        switch (subscription->Next(limits.heartbeat, state)) {
          case EventHub::Subscription::Outcome::kClosed:
            sink.done();
            return true;
          case EventHub::Subscription::Outcome::kNews: {
            const std::string message = EventMessage(*state);
            return sink.write(message.data(), message.size());
          }
          case EventHub::Subscription::Outcome::kQuiet:
            return sink.is_writable() && sink.write(":\n\n", 3);
        }
        return false;
      });
}

}  // namespace

BoardServer::BoardServer(EventHub& hub, std::string_view page, BoardServerLimits limits)
    : hub_(hub), limits_(limits), server_(std::make_unique<Server>(limits_)) {
  const std::size_t workers = limits_.eventClients + limits_.otherWorkers;
  server_->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  server_->set_payload_max_length(limits_.requestBytes);
  // The library would also set SO_REUSEPORT, which lets a second board take
  // the same port unnoticed; a taken port must be an error.
  server_->set_socket_options([](socket_t sock) {
    const int one = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  });
  server_->set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});

  const std::string pageText(page);
  server_->Get("/", [pageText](const httplib::Request&, httplib::Response& res) {
    // Nothing from elsewhere: the page runs only its own script and styles.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                   "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'");
    res.set_content(pageText, "text/html; charset=utf-8");
  });
  server_->Get("/stand.json", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(*hub_.Current(), "application/json");
  });
  server_->Get("/ereignisse", [this](const httplib::Request&, httplib::Response& res) {
    ServeEvents(hub_, limits_, res);
  });
  server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    res.set_content(res.status == 404 ? "Nicht gefunden.\n" : "Ungültige Anfrage.\n", "text/plain; charset=utf-8");
  });
}

BoardServer::~BoardServer() = default;

std::error_code BoardServer::Bind(const std::string& address, int port) {
  errno = 0;
  port_ = port == 0 ? server_->bind_to_any_port(address) : (server_->bind_to_port(address, port) ? port : -1);
  if (port_ < 0) return {errno != 0 ? errno : EADDRNOTAVAIL, std::generic_category()};
  server_->ListenWithRoomForBursts();
  return {};
}

void BoardServer::Serve() { server_->listen_after_bind(); }

void BoardServer::Stop() {
  hub_.Close();
  server_->stop();
}

}  // namespace rundomat::live
