#pragma once
// A plain HTTP client over a socket of its own, for the server tests: it can
// send a request in pieces, read an event stream as it comes, or stop
// reading altogether.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace rundomat::auswertung::live::testing {

class HttpClient {
 public:
  explicit HttpClient(int port, int receiveBuffer = 0) : port_(port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~HttpClient() { ::close(fd_); }
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  bool Connected() const { return connected_; }
  // A send that fails means the server has closed the connection.
  bool Send(std::string_view bytes) {
    const bool sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    closed_ = closed_ || !sent;
    return sent;
  }
  // As a browser that opened the board by its address asks.
  bool Get(const std::string& target) {
    return Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n");
  }

  // Reads until `until` is in what was received, the server closes, or the
  // time is up; returns everything received so far.
  const std::string& ReadUntil(std::string_view until, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (received_.find(until) == std::string::npos && !closed_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[8192];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }
  // Reads to the end of the connection.
  const std::string& ReadAll(std::chrono::milliseconds wait) {
    return ReadUntil(std::string_view("\0\0never", 7), wait);
  }
  bool Closed() const { return closed_; }
  void Forget() { received_.clear(); }

 private:
  int fd_ = -1;
  int port_;
  bool connected_ = false;
  bool closed_ = false;
  std::string received_;
};

}  // namespace rundomat::auswertung::live::testing
