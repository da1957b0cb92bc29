/*
 * Serves a page, the current state as JSON and a stream of state events over HTTP, with
 * libmicrohttpd driven from one poll loop. Bind opens the listener and starts the library without
 * a thread of its own; Run then waits for sockets, deadlines and the wake-up, and lets MHD_run
 * call the handlers, so the connection and stream lists need no lock. A request passes the size
 * and host checks before it is routed. An event client with nothing to receive is suspended, and
 * is resumed by news from the hub, by the heartbeat or by its leaving. Bind must succeed before
 * Run does anything.
 */
#include "auswertung/live/board_server.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rundomat::auswertung::live {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kListenBacklog = 128;
// Small send buffers let a client that stops reading be noticed after a few
// states instead of after megabytes.
constexpr int kSendBuffer = 32 * 1024;
// A request target this long is no address of the board.
constexpr std::size_t kLongestTarget = 8 * 1024;
// Each connection's memory holds its head and the answer being written: room
// for a head of the largest size allowed, so that the size is judged here; one
// far beyond it the library refuses by itself.
constexpr std::size_t kConnectionMemoryPerHeadByte = 3;
// The block size the library is given for event streams; a message longer than one block goes out
// in several calls of Feed.
constexpr std::size_t kEventPiece = 16 * 1024;

constexpr std::string_view kAllowed = "GET, HEAD";

// The division drops the fraction, so 1 is added: with 0.4 ms left, poll waits 1 ms instead of
// spinning on 0. A time already past gives 0, and a wait over a minute is cut to 60000, after
// which the loop simply comes round again.
int MillisecondsUntil(Clock::time_point at, Clock::time_point now) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count();
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000));
}

// The state must be a single line: a line break inside it would end the data field early. The
// empty line at the end is what makes the browser deliver the event.
std::string EventMessage(const std::string& state) { return "event: stand\ndata: " + state + "\n\n"; }

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
  }
  return address->sa_family == AF_INET6 &&
         IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

// Names are not looked up: apart from "localhost" only a numeric loopback address passes, so a
// name that merely resolves to this machine does not.
bool IsLoopbackName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, lower.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, lower.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// "localhost:8080", "127.0.0.1:8080" or "[::1]:8080"; the port may only be
// left out where it is the one browsers leave out.
bool HostNamesLoopback(std::string_view host, int port) {
  std::string_view name = host;
  std::string_view portText;
  if (host.starts_with('[')) {
    // For "[::1]:8080" the bracket closes at index 4, so the name is the 3 characters "::1" and
    // the rest ":8080" gives the port. Anything but a colon after the bracket is refused.
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    if (!rest.empty()) portText = rest.substr(1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    portText = host.substr(colon + 1);
  }
  // An empty port stands for 80, so "localhost" alone passes only when the board listens there.
  const bool portRight = portText.empty() ? port == 80 : portText == std::to_string(port);
  return portRight && IsLoopbackName(name);
}

const union MHD_ConnectionInfo* Info(MHD_Connection* connection, MHD_ConnectionInfoType what) {
  return MHD_get_connection_info(connection, what);
}

using Headers = std::initializer_list<std::pair<const char*, const char*>>;

// The library copies names and values, so the caller's strings need to live only during this call.
void AddHeaders(MHD_Response* response, const char* type, Headers headers) {
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  // One request a connection: nothing waits on an idle one.
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  for (const auto& [name, value] : headers) MHD_add_response_header(response, name, value);
}

MHD_Result Answer(MHD_Connection* connection, unsigned status, std::string_view body, const char* type,
                  Headers headers = {}) {
  // The body is copied because callers may pass text that is gone once this returns, such as the
  // state held by a temporary pointer in Route.
  MHD_Response* response = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                           MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  AddHeaders(response, type, headers);
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  // Queueing takes its own reference, so this gives up only ours; the response lives on until it
  // has been sent.
  MHD_destroy_response(response);
  return queued;
}

MHD_Result Refuse(MHD_Connection* connection, unsigned status, std::string_view text, Headers headers = {}) {
  return Answer(connection, status, text, "text/plain; charset=utf-8", headers);
}

}  // namespace

class BoardServer::Loop {
 public:
  Loop(EventHub& hub, std::string_view page, const BoardServerLimits& limits)
      : hub_(hub), page_(page), limits_(limits), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // The hook does no more than write to the eventfd; the streams themselves are resumed later by
    // Run.
    hub_.OnChange([this] { Wake(); });
  }

  ~Loop() {
    // The hook holds `this` and writes to `wake_`, so it must be gone before the daemon and the
    // descriptor are.
    hub_.OnChange(nullptr);
    if (daemon_ != nullptr) {
      // The library closes no suspended connection.
      for (const auto& stream : streams_) Resume(*stream);
      MHD_stop_daemon(daemon_);
    }
    ::close(wake_);
  }

  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  std::error_code Bind(const std::string& address, int port);
  int Port() const { return port_; }
  void Run();
  // The flag is set before the wake-up, so that the woken loop finds it.
  void Stop() {
    stopping_ = true;
    Wake();
  }

 private:
  // A connection as long as it is open.
  struct Connection {
    int fd = -1;
    // Counted from the opening of the connection, not from its last byte, so a head that trickles
    // in gains no time.
    Clock::time_point headDeadline;
    // Length of the request target as sent, noted by OnTarget and judged in OnRequest.
    std::size_t targetBytes = 0;
  };

  // An event client: the bytes of the message it is being sent, and its
  // place, which is given up at once when the client leaves.
  struct Stream {
    Loop* loop = nullptr;
    MHD_Connection* connection = nullptr;
    int fd = -1;
    // Empty once the client has left; Run then stops watching the stream and Feed ends it.
    std::unique_ptr<EventHub::Subscription> place;
    std::string pending;
    // How much of `pending` is already handed over; when it equals the size, the next message may
    // be chosen.
    std::size_t sent = 0;
    bool greeted = false;
    // Must match the library's own state, so it changes only beside the suspend and resume calls.
    bool suspended = false;
    // When the last message was begun; the heartbeat is counted from here.
    Clock::time_point lastMessage;
  };

  static void OnConnection(void* loop, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code);
  static void* OnTarget(void* loop, const char* target, MHD_Connection* connection);
  static MHD_Result OnRequest(void* loop, MHD_Connection* connection, const char* url, const char* method,
                              const char* version, const char* body, std::size_t* bodySize, void** request);
  static ssize_t OnStreamWritable(void* stream, std::uint64_t position, char* buffer, std::size_t room);
  static void OnStreamEnd(void* stream);

  // Reads back the pointer that OnConnection stored in the socket context, so it holds only while
  // the connection is open.
  static Connection& Of(MHD_Connection* connection) {
    return *static_cast<Connection*>(Info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)->socket_context);
  }

  bool HostsNameLoopback(MHD_Connection* connection) const;
  MHD_Result Route(MHD_Connection* connection, std::string_view url, std::string_view method);
  MHD_Result OpenStream(MHD_Connection* connection);
  ssize_t Feed(Stream& stream, char* buffer, std::size_t room);
  void Resume(Stream& stream);
  void Leave(Stream& stream);
  void CutOffLateHeads(Clock::time_point now);
  int PollTimeout(Clock::time_point now) const;
  void Wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
  }

  EventHub& hub_;
  // An own copy, because Route answers with a pointer into it; it must outlive the daemon, which
  // the destructor stops first.
  const std::string page_;
  const BoardServerLimits limits_;
  const int wake_;
  std::atomic<bool> stopping_ = false;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
  // Set by Bind from the address in use; only then does OnRequest check the Host headers.
  bool loopbackOnly_ = false;
  // Connections whose request head is still coming.
  std::unordered_set<Connection*> reading_;
  // The library holds plain Stream pointers, so each stream has its own heap object, which does
  // not move when the vector grows.
  std::vector<std::unique_ptr<Stream>> streams_;
};

// Tries the addresses found for the name in turn and listens on the first that works; if none
// does, the last failure is returned.
std::error_code BoardServer::Loop::Bind(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return {EADDRNOTAVAIL, std::generic_category()};
  }
  int error = EADDRNOTAVAIL;
  int listener = -1;
  for (const addrinfo* candidate = found; candidate != nullptr && listener < 0; candidate = candidate->ai_next) {
    const int sock = ::socket(candidate->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0) {
      error = errno;
      continue;
    }
    // No SO_REUSEPORT: a second board on the same port must be an error.
    const int one = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(sock, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(sock, kListenBacklog) == 0) {
      listener = sock;
      loopbackOnly_ = IsLoopback(candidate->ai_addr);
    } else {
      // Taken before the close, which could overwrite errno.
      error = errno;
      ::close(sock);
    }
  }
  ::freeaddrinfo(found);
  if (listener < 0) return {error, std::generic_category()};

  // Asks the socket for its port: after a call with port 0 the system has chosen one, and the Host
  // check needs the real number.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  // The library counts in whole seconds and takes 0 as no timeout, so the limit is rounded up and
  // at least 1: 1500 ms become 2 seconds.
  const auto stallSeconds = std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(limits_.writeStall).count());
  // Without a flag for an internal thread the library works only when Run calls MHD_run.
  // Suspending must be allowed here for Feed to use it.
  const unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | (bound.ss_family == AF_INET6 ? MHD_USE_IPv6 : 0);
  // An option and its values to a line, as the library pairs them.
  // clang-format off
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Loop::OnRequest, this,
      MHD_OPTION_LISTEN_SOCKET, listener,
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits_.connections),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(stallSeconds),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemoryPerHeadByte * limits_.requestBytes,
      MHD_OPTION_NOTIFY_CONNECTION, &Loop::OnConnection, this,
      MHD_OPTION_URI_LOG_CALLBACK, &Loop::OnTarget, this,
      MHD_OPTION_END);
  // clang-format on
  if (daemon_ == nullptr) {
    ::close(listener);
    // The library gives no reason for a failed start, so one fixed error stands for it.
    return {ENOMEM, std::generic_category()};
  }
  return {};
}

// Blocks the calling thread until Stop; each round waits, drops clients that left, cuts off late
// heads, resumes streams that are due and then lets the library work.
void BoardServer::Loop::Run() {
  if (daemon_ == nullptr) return;
  const int events = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd;
  std::vector<pollfd> watched;
  std::vector<Stream*> watchedStreams;
  while (!stopping_) {
    // Besides the library's sockets: the wake-up and every event client, whose
    // leaving the library does not see while the stream waits for news.
    watched = {{events, POLLIN, 0}, {wake_, POLLIN, 0}};
    watchedStreams.clear();
    for (const auto& stream : streams_) {
      // A stream whose client has left is not watched again, since its closed socket would make
      // every poll return at once.
      if (!stream->place) continue;
      watched.push_back({stream->fd, POLLRDHUP, 0});
      watchedStreams.push_back(stream.get());
    }
    ::poll(watched.data(), watched.size(), PollTimeout(Clock::now()));
    std::uint64_t changes = 0;
    // Reading resets the eventfd's counter, so several changes since the last round count as one
    // piece of news.
    const bool news = (watched[1].revents & POLLIN) != 0 && ::read(wake_, &changes, sizeof changes) > 0;
    for (std::size_t i = 0; i < watchedStreams.size(); ++i) {
      // The first two entries are the library and the wake-up, so stream i is at i + 2. Leave
      // takes nothing out of `streams_`, so the pointers stay good until MHD_run below.
      if (watched[i + 2].revents != 0) Leave(*watchedStreams[i]);
    }
    const Clock::time_point now = Clock::now();
    CutOffLateHeads(now);
    for (const auto& stream : streams_) {
      // News resumes each waiting stream, whereas the heartbeat resumes only those quiet for long
      // enough.
      if (stream->suspended && (news || now >= stream->lastMessage + limits_.heartbeat)) Resume(*stream);
    }
    // The handlers run inside this call, on this thread; here streams are added to and erased from
    // `streams_`.
    MHD_run(daemon_);
  }
}

// The earliest of the library's own timeout, the head deadlines and the heartbeats of suspended
// streams; -1, which lets poll wait without end, when there is none.
int BoardServer::Loop::PollTimeout(Clock::time_point now) const {
  int timeout = -1;
  const auto sooner = [&](int milliseconds) { timeout = timeout < 0 ? milliseconds : std::min(timeout, milliseconds); };
  MHD_UNSIGNED_LONG_LONG library = 0;
  if (MHD_get_timeout(daemon_, &library) == MHD_YES)
    sooner(static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(library, 60'000)));
  for (const Connection* connection : reading_) sooner(MillisecondsUntil(connection->headDeadline, now));
  for (const auto& stream : streams_) {
    if (stream->suspended) sooner(MillisecondsUntil(stream->lastMessage + limits_.heartbeat, now));
  }
  return timeout;
}

// A head not complete in time ends its connection; the library sees the
// socket shut and closes it.
void BoardServer::Loop::CutOffLateHeads(Clock::time_point now) {
  for (auto it = reading_.begin(); it != reading_.end();) {
    if (now < (*it)->headDeadline) {
      ++it;
      continue;
    }
    ::shutdown((*it)->fd, SHUT_RDWR);
    // Taken out at once, or its past deadline would keep the poll timeout at 0. The object itself
    // is freed in OnConnection when the library closes the connection.
    it = reading_.erase(it);
  }
}

// Makes the Connection when a socket opens and deletes it when it closes; the library keeps the
// pointer in between.
void BoardServer::Loop::OnConnection(void* loop, MHD_Connection* connection, void** context,
                                     MHD_ConnectionNotificationCode code) {
  auto& self = *static_cast<Loop*>(loop);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto* opened = new Connection;
    opened->fd = Info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
    opened->headDeadline = Clock::now() + self.limits_.requestTime;
    // Small event messages should go out at once instead of waiting to be gathered into larger
    // packets.
    const int one = 1;
    ::setsockopt(opened->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(opened->fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    self.reading_.insert(opened);
    *context = opened;
    return;
  }
  auto* closed = static_cast<Connection*>(*context);
  // Must come before the delete, as `reading_` holds plain pointers; for a head that was already
  // complete or cut off it does nothing.
  self.reading_.erase(closed);
  delete closed;
}

// Measured here because this callback gets the target with its query, which the `url` given to
// OnRequest no longer has.
void* BoardServer::Loop::OnTarget(void*, const char* target, MHD_Connection* connection) {
  Of(connection).targetBytes = std::strlen(target);
  return nullptr;
}

MHD_Result BoardServer::Loop::OnRequest(void* loop, MHD_Connection* connection, const char* url, const char* method,
                                        const char*, const char*, std::size_t*, void**) {
  auto& self = *static_cast<Loop*>(loop);
  Connection& client = Of(connection);
  // The head is complete, so its deadline no longer applies and CutOffLateHeads must not find it.
  self.reading_.erase(&client);
  if (client.targetBytes > kLongestTarget) return Refuse(connection, MHD_HTTP_URI_TOO_LONG, "Adresse zu lang.\n");
  if (Info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE)->header_size > self.limits_.requestBytes) {
    return Refuse(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "Anfrage zu groß.\n");
  }
  // On any other address the board may be reached under names it cannot know, so the Host is
  // checked only for loopback.
  if (self.loopbackOnly_ && !self.HostsNameLoopback(connection)) {
    return Refuse(connection, MHD_HTTP_FORBIDDEN, "Die Anzeige antwortet nur unter ihrer eigenen Adresse.\n");
  }
  return self.Route(connection, url, method);
}

// Every Host the request gives, not only the first one; none is no name that
// could point here from elsewhere.
bool BoardServer::Loop::HostsNameLoopback(MHD_Connection* connection) const {
  struct Look {
    int port;
    bool allLoopback = true;
  } look{port_};
  MHD_get_connection_values_n(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* name, std::size_t, const char* value, std::size_t size) {
        // A single wrong Host is enough to clear the flag, and no later one sets it again.
        auto& found = *static_cast<Look*>(cls);
        if (::strcasecmp(name, MHD_HTTP_HEADER_HOST) == 0 &&
            (value == nullptr || !HostNamesLoopback(std::string_view(value, size), found.port))) {
          found.allLoopback = false;
        }
        // Tells the library to go on, so that every header is looked at.
        return MHD_YES;
      },
      &look);
  return look.allLoopback;
}

MHD_Result BoardServer::Loop::Route(MHD_Connection* connection, std::string_view url, std::string_view method) {
  // The library leaves out the body for HEAD, so the page and the state need no case of their own.
  // The event stream does: a HEAD there must not take up a client's place.
  const bool head = method == MHD_HTTP_METHOD_HEAD;
  if (method != MHD_HTTP_METHOD_GET && !head) {
    return Refuse(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Nur Abrufe (GET) sind erlaubt.\n",
                  {{MHD_HTTP_HEADER_ALLOW, kAllowed.data()}});
  }
  if (url == "/") {
    // The page is sent from `page_` itself without a copy for each request.
    MHD_Response* response = MHD_create_response_from_buffer(page_.size(), const_cast<char*>(page_.data()),
                                                             MHD_RESPMEM_PERSISTENT);
    if (response == nullptr) return MHD_NO;
    // Nothing from elsewhere: the page runs only its own script and styles.
    AddHeaders(response, "text/html; charset=utf-8",
               {{"Content-Security-Policy",
                 "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                 "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'"}});
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return queued;
  }
  if (url == "/stand.json") return Answer(connection, MHD_HTTP_OK, *hub_.Current(), "application/json");
  if (url == "/ereignisse")
    return head ? Answer(connection, MHD_HTTP_OK, "", "text/event-stream") : OpenStream(connection);
  return Refuse(connection, MHD_HTTP_NOT_FOUND, "Nicht gefunden.\n");
}

// Takes a place in the hub first, so a full board is answered with 503 before anything else is
// made.
MHD_Result BoardServer::Loop::OpenStream(MHD_Connection* connection) {
  std::unique_ptr<EventHub::Subscription> place = hub_.Subscribe(limits_.eventClients);
  if (!place) {
    return Refuse(connection, MHD_HTTP_SERVICE_UNAVAILABLE, "Zu viele Zuschauer verbunden.\n",
                  {{MHD_HTTP_HEADER_RETRY_AFTER, "10"}});
  }
  auto stream = std::make_unique<Stream>();
  stream->loop = this;
  stream->connection = connection;
  stream->fd = Of(connection).fd;
  stream->place = std::move(place);
  stream->lastMessage = Clock::now();
  MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kEventPiece, &Loop::OnStreamWritable,
                                                             stream.get(), &Loop::OnStreamEnd);
  // The stream is still owned here, so returning frees it together with its place.
  if (response == nullptr) return MHD_NO;
  // Listed before the response is queued: if queueing fails, destroying the response calls
  // OnStreamEnd, which finds the stream here and removes it.
  streams_.push_back(std::move(stream));
  // The stream ends only with its connection: sent as it is, without the
  // chunks that would cut its messages.
  MHD_set_response_options(response, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);
  AddHeaders(response, "text/event-stream", {});
  const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  return queued;
}

ssize_t BoardServer::Loop::OnStreamWritable(void* stream, std::uint64_t, char* buffer, std::size_t room) {
  auto& self = *static_cast<Stream*>(stream);
  return self.loop->Feed(self, buffer, room);
}

// Called when the library frees the response; erasing the stream also gives back its place, if it
// still has one.
void BoardServer::Loop::OnStreamEnd(void* stream) {
  auto& streams = static_cast<Stream*>(stream)->loop->streams_;
  std::erase_if(streams, [stream](const auto& s) { return s.get() == stream; });
}

// The next bytes of the client's stream: the rest of the message being sent,
// else the newest state it has not had, else after a quiet while a comment;
// with nothing to send the stream waits, suspended, for news or the time.
ssize_t BoardServer::Loop::Feed(Stream& stream, char* buffer, std::size_t room) {
  // Leave took the place away, so the connection is broken off.
  if (!stream.place) return MHD_CONTENT_READER_END_WITH_ERROR;
  // A new message is chosen only when the last is wholly sent, so states are never mixed. A slow
  // client gets what is newest then.
  if (stream.sent == stream.pending.size()) {
    stream.pending.clear();
    stream.sent = 0;
    const Clock::time_point now = Clock::now();
    std::shared_ptr<const std::string> state;
    if (!stream.greeted) {
      // A browser that lost the server asks again after a second.
      stream.greeted = true;
      stream.pending = "retry: 1000\n\n";
    } else {
      switch (stream.place->Next(state)) {
        // The hub is closed, so the stream ends in the regular way.
        case EventHub::Subscription::Outcome::kClosed: return MHD_CONTENT_READER_END_OF_STREAM;
        case EventHub::Subscription::Outcome::kNews: stream.pending = EventMessage(*state); break;
        case EventHub::Subscription::Outcome::kQuiet:
          // A line starting with a colon is a comment that browsers ignore; sending it keeps the
          // connection in use.
          if (now >= stream.lastMessage + limits_.heartbeat) stream.pending = ":\n\n";
          break;
      }
    }
    if (stream.pending.empty()) {
      // Returning 0 without suspending would have the library ask again and again. A change
      // arriving just now is not lost, since the eventfd stays readable until Run's next poll.
      MHD_suspend_connection(stream.connection);
      stream.suspended = true;
      return 0;
    }
    stream.lastMessage = now;
  }
  // With 40000 bytes pending and room for 16384, three calls send 16384, 16384 and 7232 bytes.
  const std::size_t n = std::min(room, stream.pending.size() - stream.sent);
  std::memcpy(buffer, stream.pending.data() + stream.sent, n);
  stream.sent += n;
  return static_cast<ssize_t>(n);
}

void BoardServer::Loop::Resume(Stream& stream) {
  // Makes repeated calls harmless, as when Leave and the destructor both resume a stream.
  if (!stream.suspended) return;
  stream.suspended = false;
  MHD_resume_connection(stream.connection);
}

// The client closed its side: its place is free now, and the library ends
// the connection when the stream is next asked for bytes.
void BoardServer::Loop::Leave(Stream& stream) {
  // The Stream stays in the list until OnStreamEnd; resuming it is what makes the library call
  // Feed, which then ends it.
  stream.place.reset();
  Resume(stream);
}

// The hub is held by reference and used again in the loop's destructor, so it must outlive the
// server.
BoardServer::BoardServer(EventHub& hub, std::string_view page, BoardServerLimits limits)
    : hub_(hub), loop_(std::make_unique<Loop>(hub, page, limits)) {}

BoardServer::~BoardServer() = default;

std::error_code BoardServer::Bind(const std::string& address, int port) { return loop_->Bind(address, port); }

int BoardServer::Port() const { return loop_->Port(); }

// Returns at once if Bind has not succeeded, else when Stop is called.
void BoardServer::Serve() { loop_->Run(); }

void BoardServer::Stop() {
  hub_.Close();
  loop_->Stop();
}

}  // namespace rundomat::auswertung::live
