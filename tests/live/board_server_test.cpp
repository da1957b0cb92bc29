#include "auswertung/live/board_server.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "tests/live/http_client.hpp"
#include "tests/support/files.hpp"

namespace rundomat::live {
namespace {

using namespace std::chrono_literals;
using testing::HttpClient;

BoardServerLimits TestLimits() {
  BoardServerLimits limits;
  limits.requestTime = 1000ms;
  limits.writeStall = 500ms;
  limits.heartbeat = 200ms;
  return limits;
}

std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

class BoardServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A log in the current folder: no route may ever hand it out.
    rundomat::testing::WriteBytes("f1.rnd", "GEHEIMER INHALT\r\n");
    hub.Publish(R"({"stand":0})");
    ASSERT_FALSE(server.Bind("127.0.0.1", 0));
    serving = std::thread([this] { server.Serve(); });
  }
  void TearDown() override {
    server.Stop();
    serving.join();
  }

  std::string Fetch(const std::string& target) {
    HttpClient client(server.Port());
    client.Get(target);
    return client.ReadAll(3s);
  }

  rundomat::testing::TemporaryFolder folder;
  BoardServerLimits limits = TestLimits();
  EventHub hub{limits.eventClients};
  BoardServer server{hub, "<p>Die Seite</p>", limits};
  std::thread serving;
};

TEST_F(BoardServerTest, OnlyTheFixedRoutesExist) {
  struct Case {
    std::string request;
    std::string status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "<p>Die Seite</p>"},
      {"GET /stand.json HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", R"({"stand":0})"},
      {"GET /stand.json?x=1 HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", R"({"stand":0})"},
      {"GET /f1.rnd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Nicht gefunden."},
      {"GET /../f1.rnd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Nicht gefunden."},
      {"GET /%2e%2e/f1.rnd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Nicht gefunden."},
      {"GET /index.html HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Nicht gefunden."},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 404 Not Found", "Nicht gefunden."},
      {"NONSENSE\r\n\r\n", "HTTP/1.1 400 Bad Request", "Ungültige Anfrage."},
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
  EXPECT_EQ(rundomat::testing::ReadBytes("f1.rnd"), "GEHEIMER INHALT\r\n");
}

TEST_F(BoardServerTest, ThePageAllowsNothingFromElsewhere) {
  const std::string page = Fetch("/");
  EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
  EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
}

TEST_F(BoardServerTest, OversizedRequestsAreRefusedAndTheServerGoesOn) {
  const std::vector<std::string> requests = {
      "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
      "GET / HTTP/1.1\r\nX-Lang: " + std::string(30000, 'b') + "\r\n\r\n",
      [] {
        std::string many = "GET / HTTP/1.1\r\n";
        for (int i = 0; i < 2000; ++i) many += "X-" + std::to_string(i) + ": viele\r\n";
        return many + "\r\n";
      }(),
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request.substr(0, 40));
    HttpClient client(server.Port());
    client.Send(request);
    const std::string response = client.ReadAll(3s);
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(response.find("200 OK"), std::string::npos);
    EXPECT_EQ(StatusLine(Fetch("/")), "HTTP/1.1 200 OK");
  }
}

TEST_F(BoardServerTest, EventsCarryTheNewestStateAtOnce) {
  HttpClient client(server.Port());
  client.Get("/ereignisse");
  const std::string& first = client.ReadUntil("data: {\"stand\":0}\n\n", 2s);
  EXPECT_NE(first.find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(first.find("retry: 1000\n\n"), std::string::npos);
  ASSERT_NE(first.find("event: stand\ndata: {\"stand\":0}\n\n"), std::string::npos);
  hub.Publish(R"({"stand":1})");
  ASSERT_NE(client.ReadUntil("data: {\"stand\":1}\n\n", 2s).find("{\"stand\":1}"), std::string::npos);
  // Quiet times still carry a sign of life.
  client.Forget();
  EXPECT_NE(client.ReadUntil(":\n\n", 2s).find(":\n\n"), std::string::npos);
  EXPECT_EQ(StatusLine(Fetch("/stand.json")), "HTTP/1.1 200 OK");
}

TEST_F(BoardServerTest, TwoHundredEventClientsGetTheirSixtyFourPlacesAndTheRestAreTurnedAway) {
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int i = 0; i < 200; ++i) {
    clients.push_back(std::make_unique<HttpClient>(server.Port()));
    ASSERT_TRUE(clients.back()->Connected());
    clients.back()->Get("/ereignisse");
  }
  int streaming = 0, refused = 0;
  for (auto& client : clients) {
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
    if (client->ReadUntil("{\"stand\":2}", 1s).find("{\"stand\":2}") != std::string::npos) ++informed;
  }
  EXPECT_EQ(informed, 64);
  // Leaving clients free their places.
  clients.clear();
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
  while (!slow.Closed() && std::chrono::steady_clock::now() - started < 5s) {
    slow.Send("z");
    if (StatusLine(Fetch("/stand.json")) == "HTTP/1.1 200 OK") ++served;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(slow.Closed());
  EXPECT_EQ(slow.ReadAll(1s).find("200 OK"), std::string::npos);
  EXPECT_GE(served, 3);
}

TEST_F(BoardServerTest, AnEventClientThatStopsReadingIsDroppedAndTheOthersGoOn) {
  HttpClient stuck(server.Port(), 4096);
  stuck.Get("/ereignisse");
  HttpClient reading(server.Port());
  reading.Get("/ereignisse");
  reading.ReadUntil("{\"stand\":0}", 2s);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string newest;
  for (int i = 1; hub.ClientCount() > 1 && std::chrono::steady_clock::now() < deadline; ++i) {
    newest = "{\"stand\":" + std::to_string(i) + ",\"fuell\":\"" + std::string(100000, 'x') + "\"}";
    hub.Publish(newest);
    // The reader gets every state while the stuck client still holds its place.
    EXPECT_NE(reading.ReadUntil(newest, 2s).find(newest), std::string::npos) << "state " << i;
    reading.Forget();
  }
  EXPECT_EQ(hub.ClientCount(), 1u);
}

TEST(BoardServer, APortInUseIsAnError) {
  EventHub hub(4);
  BoardServer first(hub, "a");
  ASSERT_FALSE(first.Bind("127.0.0.1", 0));
  BoardServer second(hub, "b");
  const std::error_code error = second.Bind("127.0.0.1", first.Port());
  EXPECT_EQ(error.value(), EADDRINUSE);
}

}  // namespace
}  // namespace rundomat::live
