/*
 * Starts real servers on local ports and talks to them over plain sockets, checking what a request
 * gets back and what becomes of its connection. ServedBoard holds a hub and a server and runs
 * Serve on a thread of its own, so the test thread can play the clients, publish states and read
 * the hub's client count meanwhile. A published state comes out at /stand.json and as an event on
 * /ereignisse. The server acts on its own thread, so tests wait for its effects with a deadline
 * instead of expecting them at once.
 */
#include "auswertung/live/board_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "tests/live/http_client.hpp"
#include "tests/support/files.hpp"

namespace rundomat::auswertung::live {
namespace {

using namespace std::chrono_literals;
using testing::HttpClient;

// Short times, so that a test sees a limit take effect within seconds. Fields not set here keep
// their defaults, among them the number of event clients that the test with 200 clients counts on.
BoardServerLimits TestLimits() {
  BoardServerLimits limits;
  limits.requestTime = 1000ms;
  limits.writeStall = 500ms;
  limits.heartbeat = 200ms;
  return limits;
}

// Without a CR LF, find gives npos and substr the whole text, so a connection closed without an
// answer has an empty status line.
std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

// A server serving on a thread of its own for as long as the object lives.
class ServedBoard {
 public:
  explicit ServedBoard(BoardServerLimits limits, const std::string& address = "127.0.0.1")
      : server(hub, "<p>Die Seite</p>", limits) {
    // Published before the server can be reached, so that even the first request finds a state.
    hub.Publish(R"({"stand":0})");
    // Port 0 lets the system pick a free port, which Port() tells afterwards; servers running side
    // by side do not collide.
    bound = server.Bind(address, 0);
    // A failed Bind leaves no thread behind. The test has to check `bound` itself, because ASSERT
    // macros cannot be used in a constructor.
    if (!bound) serving = std::thread([this] { server.Serve(); });
  }
  // Stop comes before join, or join would wait for a Serve that nobody ends. After a failed Bind
  // there is no thread to join, and join would throw.
  ~ServedBoard() {
    server.Stop();
    if (serving.joinable()) serving.join();
  }

  // ReadAll returns when the server closes the connection or after 3 s, so a server that kept it
  // open would make each Fetch take the full 3 s.
  std::string Fetch(const std::string& target) {
    HttpClient client(server.Port());
    client.Get(target);
    return client.ReadAll(3s);
  }

  // Declared before the server that is built on it, and so destroyed after it.
  EventHub hub;
  BoardServer server;
  std::error_code bound;
  std::thread serving;
};

// Gives each test a server of its own that is already serving when SetUp runs, since the board is
// a member and its constructor starts the thread.
class BoardServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A log in the current folder: no route may ever hand it out.
    rundomat::testing::WriteBytes("f1.rnd", "GEHEIMER INHALT\r\n");
    ASSERT_FALSE(board.bound);
  }
  std::string Fetch(const std::string& target) { return board.Fetch(target); }

  rundomat::testing::TemporaryFolder folder;
  ServedBoard board{TestLimits()};
  // Short names for the board's own members; they have to stand after `board`, which they refer
  // to.
  EventHub& hub = board.hub;
  BoardServer& server = board.server;
};

std::string Host(int port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

TEST_F(BoardServerTest, OnlyTheFixedRoutesExist) {
  struct Case {
    std::string request;
    std::string status;
    std::string body;
  };
  // `body` is a text to be found somewhere in the response, headers included: for HEAD it is the
  // length header, 11 being the length of {"stand":0}, and for POST the Allow header.
  const std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "<p>Die Seite</p>"},
      {"GET /stand.json HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", R"({"stand":0})"},
      {"GET /stand.json?x=1 HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", R"({"stand":0})"},
      {"HEAD /stand.json HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "Content-Length: 11\r\n"},
      {"GET /f1.rnd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Nicht gefunden."},
      {"GET /../f1.rnd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Nicht gefunden."},
      {"GET /%2e%2e/f1.rnd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Nicht gefunden."},
      {"GET /index.html HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Nicht gefunden."},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD\r\n"},
      {"DELETE /stand.json HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "Nur Abrufe (GET) sind erlaubt."},
      {"GET / HTTP/1.1\r\nOhneDoppelpunkt\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
      // Not a request line at all: closed without an answer.
      {"NONSENSE\r\n\r\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    HttpClient client(server.Port());
    client.Send(c.request);
    const std::string response = client.ReadAll(3s);
    EXPECT_EQ(StatusLine(response), c.status);
    EXPECT_NE(response.find(c.body), std::string::npos);
    EXPECT_EQ(response.find("GEHEIM"), std::string::npos);
  }
  // Neither the POST nor the DELETE has touched the file.
  EXPECT_EQ(rundomat::testing::ReadBytes("f1.rnd"), "GEHEIMER INHALT\r\n");
}

TEST_F(BoardServerTest, ThePageAllowsNothingFromElsewhere) {
  const std::string page = Fetch("/");
  EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
  EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
}

// A request of exactly `bytes` up to and with its blank line.
std::string RequestOfSize(std::size_t bytes, int port) {
  // `bytes` must be at least start.size() + 4, or the unsigned difference wraps round. With a
  // five-digit port the start has 16 + 23 + 8 = 47 bytes, so 16384 bytes need 16384 - 47 - 4 =
  // 16333 times 'b', the 4 being the two closing CR LF.
  const std::string start = "GET / HTTP/1.1\r\n" + Host(port) + "X-Lang: ";
  return start + std::string(bytes - start.size() - 4, 'b') + "\r\n\r\n";
}

TEST_F(BoardServerTest, OversizedRequestsAreRefusedAndTheServerGoesOn) {
  const int port = server.Port();
  struct Case {
    std::string request;
    std::string status;
  };
  // The first two cases stand on either side of the limit: a head of 16384 bytes is answered, one
  // byte more is refused. The target of 9001 bytes is refused although its whole request stays
  // below 16384, so a target has a lower limit of its own.
  const std::vector<Case> cases = {
      {RequestOfSize(16 * 1024, port), "HTTP/1.1 200 OK"},
      {RequestOfSize(16 * 1024 + 1, port), "HTTP/1.1 431 Request Header Fields Too Large"},
      {"GET / HTTP/1.1\r\nX-Lang: " + std::string(30000, 'b') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {[] {
         // No field is long here, but 2000 of them come to 28890 bytes, so it is their sum that is
         // refused.
         std::string many = "GET / HTTP/1.1\r\n";
         for (int i = 0; i < 2000; ++i) many += "X-" + std::to_string(i) + ": viele\r\n";
         return many + "\r\n";
       }(),
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414 URI Too Long"},
      // Beyond what a connection may hold at all.
      {"GET /" + std::string(200000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414 URI Too Long"},
      {"GET / HTTP/1.1\r\nX-Lang: " + std::string(200000, 'b') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 40) + "... of " + std::to_string(c.request.size()) + " bytes");
    HttpClient client(server.Port());
    // A send that fails marks the client closed, and ReadAll then reads nothing. The status is
    // therefore seen only if the connection stays open until the whole request, up to 200000
    // bytes, has been handed over.
    client.Send(c.request);
    EXPECT_EQ(StatusLine(client.ReadAll(3s)), c.status);
    // True only once the connection has ended; a ReadAll that merely ran out of time leaves it
    // false.
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(StatusLine(Fetch("/")), "HTTP/1.1 200 OK");
  }
}

TEST_F(BoardServerTest, OnTheLoopbackAddressOnlyRequestsThatNameItAreAnswered) {
  const std::string port = std::to_string(server.Port());
  struct Case {
    std::string hosts;
    std::string status;
  };
  // A Host passes if it names a loopback address or localhost, in any case of letters, together
  // with the server's own port. A missing or different port is refused, as is a foreign name that
  // merely begins with localhost. A request without Host passes, but a good Host does not make up
  // for a foreign second one.
  const std::vector<Case> cases = {
      {"Host: 127.0.0.1:" + port + "\r\n", "HTTP/1.1 200 OK"},
      {"Host: localhost:" + port + "\r\n", "HTTP/1.1 200 OK"},
      {"Host: LocalHost:" + port + "\r\n", "HTTP/1.1 200 OK"},
      {"Host: 127.0.0.2:" + port + "\r\n", "HTTP/1.1 200 OK"},
      {"Host: [::1]:" + port + "\r\n", "HTTP/1.1 200 OK"},
      {"", "HTTP/1.1 200 OK"},
      {"Host: rennen.example:" + port + "\r\n", "HTTP/1.1 403 Forbidden"},
      {"Host: rennen.example\r\n", "HTTP/1.1 403 Forbidden"},
      {"Host: localhost.rennen.example:" + port + "\r\n", "HTTP/1.1 403 Forbidden"},
      {"Host: 127.0.0.1\r\n", "HTTP/1.1 403 Forbidden"},
      {"Host: 127.0.0.1:1" + port + "\r\n", "HTTP/1.1 403 Forbidden"},
      {"Host: [::1]\r\n", "HTTP/1.1 403 Forbidden"},
      {"Host: 192.168.1.20:" + port + "\r\n", "HTTP/1.1 403 Forbidden"},
      {"Host: 127.0.0.1:" + port + "\r\nHost: rennen.example:" + port + "\r\n", "HTTP/1.1 403 Forbidden"},
  };
  // /ereignisse comes last, so the count of 0 after the loops also needs the places of its six
  // accepted streams to be free again once their clients are gone.
  for (const std::string target : {"/", "/stand.json", "/ereignisse"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(target + " " + c.hosts);
      HttpClient client(server.Port());
      client.Send("GET " + target + " HTTP/1.1\r\n" + c.hosts + "\r\n");
      // Read only to the end of the headers, because an accepted event stream does not end and
      // ReadAll would wait its full 3 s. A refusal does end, so its body can be read whole below.
      const std::string response = client.ReadUntil("\r\n\r\n", 3s);
      EXPECT_EQ(StatusLine(response), c.status);
      if (c.status != "HTTP/1.1 200 OK") {
        EXPECT_EQ(client.ReadAll(3s).find("stand"), std::string::npos);
      }
    }
  }
  // A refused event client took no place.
  EXPECT_EQ(hub.ClientCount(), 0u);

  // On all addresses the page is meant for other names too.
  ServedBoard open(TestLimits(), "0.0.0.0");
  ASSERT_FALSE(open.bound);
  HttpClient client(open.server.Port());
  client.Send("GET /stand.json HTTP/1.1\r\nHost: rennen.example:" + std::to_string(open.server.Port()) + "\r\n\r\n");
  EXPECT_EQ(StatusLine(client.ReadAll(3s)), "HTTP/1.1 200 OK");
}

TEST_F(BoardServerTest, EventsCarryTheNewestStateAtOnce) {
  HttpClient client(server.Port());
  client.Get("/ereignisse");
  // No Publish follows the connect, so this event is the state from before it. The reference is to
  // the client's own buffer, which later reads extend and Forget empties, so the checks on `first`
  // come before that.
  const std::string& first = client.ReadUntil("data: {\"stand\":0}\n\n", 2s);
  EXPECT_NE(first.find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(first.find("retry: 1000\n\n"), std::string::npos);
  ASSERT_NE(first.find("event: stand\ndata: {\"stand\":0}\n\n"), std::string::npos);
  hub.Publish(R"({"stand":1})");
  ASSERT_NE(client.ReadUntil("data: {\"stand\":1}\n\n", 2s).find("{\"stand\":1}"), std::string::npos);
  // Quiet times still carry a sign of life.
  client.Forget();
  // A line that starts with a colon is a comment in an event stream, which browsers skip. The
  // buffer was just emptied, so this one came after state 1; at one every 200 ms, 2 s leave ample
  // room.
  EXPECT_NE(client.ReadUntil(":\n\n", 2s).find(":\n\n"), std::string::npos);
  EXPECT_EQ(StatusLine(Fetch("/stand.json")), "HTTP/1.1 200 OK");
}

TEST_F(BoardServerTest, TwoHundredEventClientsGetTheirSixtyFourPlacesAndTheRestAreTurnedAway) {
  std::vector<std::unique_ptr<HttpClient>> clients;
  // Every client connects and asks before the first answer is read, so all 200 compete for the
  // places at once.
  for (int i = 0; i < 200; ++i) {
    clients.push_back(std::make_unique<HttpClient>(server.Port()));
    ASSERT_TRUE(clients.back()->Connected());
    clients.back()->Get("/ereignisse");
  }
  int streaming = 0, refused = 0;
  for (auto& client : clients) {
    // Each client is counted by its status line; one with neither status would make the sums miss
    // 64 + 136 = 200. Which clients win a place is left open.
    const std::string& response = client->ReadUntil("\r\n\r\n", 10s);
    if (StatusLine(response) == "HTTP/1.1 200 OK") ++streaming;
    if (StatusLine(response) == "HTTP/1.1 503 Service Unavailable") ++refused;
  }
  EXPECT_EQ(streaming, 64);
  EXPECT_EQ(refused, 136);
  EXPECT_EQ(StatusLine(Fetch("/")), "HTTP/1.1 200 OK");
  hub.Publish(R"({"stand":2})");
  int informed = 0;
  for (auto& client : clients) {
    // The refused clients cost little time here: their connection has ended, so ReadUntil returns
    // at the end of the stream instead of waiting 1 s for each of the 136.
    if (client->ReadUntil("{\"stand\":2}", 1s).find("{\"stand\":2}") != std::string::npos) ++informed;
  }
  EXPECT_EQ(informed, 64);
  // Leaving clients free their places.
  clients.clear();
  // The server notices the closed sockets on its own thread, so the count gets up to 5 s to fall.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (hub.ClientCount() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(hub.ClientCount(), 0u);
  HttpClient late(server.Port());
  late.Get("/ereignisse");
  EXPECT_EQ(StatusLine(late.ReadUntil("\r\n\r\n", 2s)), "HTTP/1.1 200 OK");
}

TEST_F(BoardServerTest, ASlowRequestIsCutOffWhileOthersAreServed) {
  HttpClient slow(server.Port());
  slow.Send("GET / HTTP/1.1\r\nX-Langsam: ");
  const auto started = std::chrono::steady_clock::now();
  int served = 0;
  // The loop reads nothing from `slow`, so Closed becomes true when a Send fails. A byte every 100
  // ms or so must not renew the 1000 ms a request has, or the loop would run its full 5 s.
  while (!slow.Closed() && std::chrono::steady_clock::now() - started < 5s) {
    slow.Send("z");
    if (StatusLine(Fetch("/stand.json")) == "HTTP/1.1 200 OK") ++served;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(slow.Closed());
  EXPECT_EQ(slow.ReadAll(1s).find("200 OK"), std::string::npos);
  // About ten rounds fit into the 1000 ms before the cut; asking for 3 leaves room for a slow
  // machine.
  EXPECT_GE(served, 3);
}

TEST_F(BoardServerTest, AnEventClientThatStopsReadingIsDroppedAndTheOthersGoOn) {
  // The small receive buffer soon fills, as this client never reads, so the server's writes to it
  // stall and the 500 ms limit applies.
  HttpClient stuck(server.Port(), 4096);
  stuck.Get("/ereignisse");
  HttpClient reading(server.Port());
  reading.Get("/ereignisse");
  reading.ReadUntil("{\"stand\":0}", 2s);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string newest;
  for (int i = 1; hub.ClientCount() > 1 && std::chrono::steady_clock::now() < deadline; ++i) {
    // State 1 has 9 + 1 + 10 + 100000 + 2 = 100022 bytes, enough to fill the socket buffers after
    // some rounds.
    newest = "{\"stand\":" + std::to_string(i) + ",\"fuell\":\"" + std::string(100000, 'x') + "\"}";
    hub.Publish(newest);
    // The reader gets every state while the stuck client still holds its place.
    EXPECT_NE(reading.ReadUntil(newest, 2s).find(newest), std::string::npos) << "state " << i;
    // Keeps the buffer at about one state; ReadUntil searches it from the start after each piece.
    reading.Forget();
  }
  EXPECT_EQ(hub.ClientCount(), 1u);
}

// The server's own limit decides how many event clients it takes.
TEST(BoardServer, AnEventClientThatLeavesFreesItsPlaceAtOnce) {
  BoardServerLimits limits;
  limits.eventClients = 5;
  limits.heartbeat = 30s;  // nothing is written to the quiet streams meanwhile
  ServedBoard board(limits);
  ASSERT_FALSE(board.bound);
  std::vector<std::unique_ptr<HttpClient>> clients;
  // Waiting for the first event makes sure that this client has its place before the next one
  // asks, so the count below is exact.
  for (std::size_t i = 0; i < limits.eventClients; ++i) {
    clients.push_back(std::make_unique<HttpClient>(board.server.Port()));
    clients.back()->Get("/ereignisse");
    ASSERT_NE(clients.back()->ReadUntil("{\"stand\":0}", 2s).find("{\"stand\":0}"), std::string::npos);
  }
  ASSERT_EQ(board.hub.ClientCount(), limits.eventClients);
  HttpClient over(board.server.Port());
  over.Get("/ereignisse");
  EXPECT_EQ(StatusLine(over.ReadUntil("\r\n\r\n", 2s)), "HTTP/1.1 503 Service Unavailable");
  clients.pop_back();
  const auto left = std::chrono::steady_clock::now();
  // Waits longer than the 100 ms allowed, so that a late release fails with its measured time.
  // With no heartbeat for 30 s, no failed write can tell the server that the client left; it has
  // to notice the close itself.
  while (board.hub.ClientCount() == limits.eventClients && std::chrono::steady_clock::now() - left < 2s) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - left, 100ms);
  HttpClient next(board.server.Port());
  next.Get("/ereignisse");
  EXPECT_EQ(StatusLine(next.ReadUntil("\r\n\r\n", 2s)), "HTTP/1.1 200 OK");
}

// 200 clients each sending a request head a byte every half second, all from
// this computer; a normal request meanwhile must not wait on them.
TEST(BoardServer, SlowRequestHeadsDelayNoOtherRequest) {
  constexpr int kSlowClients = 200;
  constexpr auto kByteGap = 500ms;
  ServedBoard board{BoardServerLimits{}};
  ASSERT_FALSE(board.bound);
  std::vector<std::unique_ptr<HttpClient>> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    slow.push_back(std::make_unique<HttpClient>(board.server.Port()));
    ASSERT_TRUE(slow.back()->Connected());
    slow.back()->Send("GET / HTTP/1.1\r\nX-Langsam: ");
  }
  // Written here and read by the trickle thread, hence atomic.
  std::atomic<bool> measuring = true;
  // Until the join only EXPECT may be used: an ASSERT would return early and destroy a running
  // thread, which ends the whole program.
  std::thread trickle([&] {
    while (measuring) {
      for (auto& client : slow) client->Send("z");
      std::this_thread::sleep_for(kByteGap);
    }
  });
  std::vector<double> milliseconds;
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < end) {
    const auto asked = std::chrono::steady_clock::now();
    const std::string response = board.Fetch("/stand.json");
    // Measures from connecting to the server's close, as Fetch reads to the end.
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
    std::this_thread::sleep_for(20ms);
  }
  measuring = false;
  // Also needed before the clients are asked whether they are closed, since Send writes that plain
  // flag on the other thread.
  trickle.join();
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf("%d slow clients: %zu requests, median %.2f ms, max %.2f ms\n", kSlowClients, milliseconds.size(),
              milliseconds[milliseconds.size() / 2], milliseconds.back());
  // Judged by the slowest request, so a single delayed one is enough to fail.
  EXPECT_LT(milliseconds.back(), 100.0);
  // The load held for the whole time: no slow client was let go.
  EXPECT_EQ(std::count_if(slow.begin(), slow.end(), [](const auto& c) { return c->Closed(); }), 0);
}

TEST(BoardServer, APortInUseIsAnError) {
  EventHub hub;
  BoardServer first(hub, "a");
  // Binding alone takes the port; `first` never serves.
  ASSERT_FALSE(first.Bind("127.0.0.1", 0));
  BoardServer second(hub, "b");
  const std::error_code error = second.Bind("127.0.0.1", first.Port());
  EXPECT_EQ(error.value(), EADDRINUSE);
}

}  // namespace
}  // namespace rundomat::auswertung::live
