#include "auswertung/live/live_race.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "auswertung/live/file_follower.hpp"
#include "tests/analysis/log_fixtures.hpp"
#include "tests/support/files.hpp"

namespace rundomat::auswertung::live {
namespace {

using analysis::Lane;
using nlohmann::json;
using rundomat::testing::Cp437;
using enum analysis::Lane;

std::string Row(int lap, double lapTime, double split) {
  char row[64];
  std::snprintf(row, sizeof row, "│%3d    %10.3f   %10.3f│", lap, lapTime, split);
  return Cp437(row);
}

std::vector<std::string> Header(std::string_view name, std::string_view time) {
  using namespace rundomat::testing;
  return {Cp437(TitleLine(name)), Cp437(DateLine("12-24-2026", time)), Cp437(kHeadings), Cp437(kRule)};
}

std::vector<std::string> Summary(std::string_view best, std::string_view mean) {
  using namespace rundomat::testing;
  return {Cp437(kRule), Cp437("│beste Rundenzeit: " + std::string(best) + "     │"),
          Cp437("│mittlere Rundenzeit: " + std::string(mean) + "  │"), Cp437(kBottom)};
}

// A race fed its lines as the follower hands them on: each line cut from
// the log's bytes by the reader's splitter, numbered and placed in its file.
class FedRace {
 public:
  template <class... Arguments>
  explicit FedRace(Arguments&&... arguments) : race_(std::forward<Arguments>(arguments)...) {}
  LineNews Line(Lane lane, const std::string& text) {
    LineNews news;
    lines_[analysis::IndexOf(lane)].Feed(text + "\r\n",
                                         [&](const analysis::FedLine& line) { news = race_.Line(lane, line); });
    return news;
  }
  void Restart(Lane lane) {
    lines_[analysis::IndexOf(lane)] = analysis::LineSplitter();
    race_.Restart(lane);
  }
  std::string StateJson() const { return race_.StateJson(); }

 private:
  LiveRace race_;
  std::array<analysis::LineSplitter, 2> lines_;
};

class LiveRaceTest : public ::testing::Test {
 protected:
  std::vector<CountedLap> Feed(Lane lane, const std::vector<std::string>& lines) {
    std::vector<CountedLap> laps;
    for (const std::string& line : lines) {
      if (auto lap = race.Line(lane, line).lap) laps.push_back(*lap);
    }
    return laps;
  }
  json State() const { return json::parse(race.StateJson()); }
  FedRace race;
};

TEST_F(LiveRaceTest, KnowsEveryLapBestMeanAndWhoLeads) {
  EXPECT_EQ(State(), json::parse(R"({"rennen":null,"beendet":false,"start":null,"ziel":null,"sieger":null,
                                    "bahnen":[null,null],"achse":null,"vorher":null})"));
  Feed(kOne, Header("Anna", "05:00:00"));
  Feed(kTwo, Header("Bert", "05:00:01"));
  const std::vector<CountedLap> anna = Feed(kOne, {Row(1, 12.5, 12.5), Row(2, 11.0, 23.5), Row(3, 11.5, 35.0)});
  ASSERT_EQ(anna.size(), 3u);
  EXPECT_EQ(anna[0].name, "Anna");
  EXPECT_EQ(anna[0].lap, 1u);
  EXPECT_FALSE(anna[0].newBest);  // the first lap is the only one yet, no news
  EXPECT_TRUE(anna[1].newBest);
  EXPECT_FALSE(anna[2].newBest);
  EXPECT_DOUBLE_EQ(anna[2].lapTime, 11.5);
  Feed(kTwo, {Row(1, 13.0, 13.0), Row(2, 12.0, 25.0)});

  const json state = State();
  EXPECT_EQ(state["rennen"], json::parse(R"({"datum":"24.12.2026 05:00:00","nummer":1})"));
  EXPECT_EQ(state["beendet"], false);
  const json& a = state["bahnen"][0];
  EXPECT_EQ(a["name"], "Anna");
  EXPECT_EQ(a["runden"], 3);
  EXPECT_TRUE(a["runden"].is_number_integer());
  EXPECT_EQ(a["letzte"], 11.5);
  EXPECT_EQ(a["beste"], 11.0);
  EXPECT_EQ(a["besteRunde"], 2);
  EXPECT_EQ(a["mittel"], 11.667);  // 35 / 3 to the log's thousandth
  EXPECT_EQ(a["zwischenzeit"], 35.0);
  EXPECT_EQ(a["zeiten"], json::parse("[[12.5,12.5],[11.0,23.5],[11.5,35.0]]"));
  EXPECT_EQ(a["fuehrt"], true);
  EXPECT_EQ(a["abstand"], nullptr);
  const json& b = state["bahnen"][1];
  EXPECT_EQ(b["fuehrt"], false);
  EXPECT_EQ(b["abstand"], json::parse(R"({"runden":1})"));

  // Level on laps: the earlier split leads, the other is behind by the time.
  Feed(kTwo, {Row(3, 9.0, 34.0)});
  const json level = State();
  EXPECT_EQ(level["bahnen"][1]["fuehrt"], true);
  EXPECT_DOUBLE_EQ(level["bahnen"][0]["abstand"]["sekunden"].get<double>(), 1.0);
}

TEST_F(LiveRaceTest, ANewTableIsANewRaceAndClosedTablesEndIt) {
  Feed(kOne, Header("Anna", "05:00:00"));
  Feed(kTwo, Header("Bert", "05:00:00"));
  Feed(kOne, {Row(1, 12.5, 12.5)});
  Feed(kOne, Summary("%1000.000", " 12.500"));
  EXPECT_EQ(State()["bahnen"][0]["abgeschlossen"], true);
  EXPECT_EQ(State()["beendet"], false);
  Feed(kTwo, Summary("%1000.000", "  0.000"));
  EXPECT_EQ(State()["beendet"], true);

  // The next set-up reaches the first log first: the old race's lane is not
  // shown beside the new one.
  Feed(kOne, Header("Anna", "05:10:00"));
  json state = State();
  EXPECT_EQ(state["rennen"]["datum"], "24.12.2026 05:10:00");
  EXPECT_EQ(state["beendet"], false);
  EXPECT_EQ(state["bahnen"][0]["runden"], 0);
  EXPECT_EQ(state["bahnen"][0]["letzte"], nullptr);
  EXPECT_EQ(state["bahnen"][1], nullptr);
  Feed(kTwo, Header("Bert", "05:10:01"));
  EXPECT_EQ(State()["bahnen"][1]["name"], "Bert");
}

// Every number of the state has the log's three decimals, whatever the
// arithmetic behind it left.
TEST_F(LiveRaceTest, TimesAreRoundedToTheThousandth) {
  Feed(kOne, Header("Anna", "05:00:00"));
  Feed(kTwo, Header("Bert", "05:00:01"));
  Feed(kOne, {Row(1, 2.434, 2.434), Row(2, 2.433, 4.867), Row(3, 2.434, 7.301)});
  Feed(kTwo, {Row(1, 2.1, 2.1), Row(2, 2.3, 4.4), Row(3, 2.5, 6.9)});
  const json state = State();
  EXPECT_EQ(state["bahnen"][0]["mittel"].dump(), "2.434");  // 7.301 / 3 unrounded is 2.4336666...
  EXPECT_EQ(state["bahnen"][0]["abstand"]["sekunden"].dump(), "0.401");
  EXPECT_EQ(state["bahnen"][1]["mittel"].dump(), "2.3");
  EXPECT_EQ(state["bahnen"][0]["zeiten"].dump(), "[[2.434,2.434],[2.433,4.867],[2.434,7.301]]");
}

// The clock, the laps to go, the winner and the race before, over two races
// of the same logs.
TEST(LiveRaceOverARace, NumberClockTargetWinnerAndTheRaceBefore) {
  std::int64_t now = 1'000'000;
  FedRace race(3, 0, [&now] { return now; });
  const auto feed = [&race](Lane lane, const std::vector<std::string>& lines) {
    LineNews last;
    for (const std::string& line : lines) {
      LineNews news = race.Line(lane, line);
      if (news.lap || news.end) last = std::move(news);
    }
    return last;
  };
  const auto state = [&race] { return json::parse(race.StateJson()); };
  feed(kOne, Header("Anna", "05:00:00"));
  feed(kTwo, Header("Bert", "05:00:01"));
  EXPECT_EQ(state()["start"], nullptr);
  EXPECT_EQ(state()["ziel"], json::parse(R"({"runden":3,"noch":3})"));

  now += 12'600;  // the first lap's row comes 0.1 s after its 12.5 s
  feed(kOne, {Row(1, 12.5, 12.5)});
  EXPECT_EQ(state()["start"], 1'000'100);
  now += 11'000;  // a later row read late does not move the start
  feed(kTwo, {Row(1, 13.0, 13.0)});
  feed(kOne, {Row(2, 11.0, 23.5)});
  EXPECT_EQ(state()["start"], 1'000'100);
  EXPECT_EQ(state()["ziel"], json::parse(R"({"runden":3,"noch":1})"));
  EXPECT_EQ(state()["sieger"], nullptr);

  // The lap target reached: the race program has ended the race, so the
  // winner is told and shown before the operator's answer closes the tables,
  // and their closing tells it no more, also when the first log already
  // holds the next set-up.
  const LineNews end = feed(kOne, {Row(3, 11.5, 35.0)});
  ASSERT_TRUE(end.end);
  EXPECT_EQ(end.end->winnerLane, kOne);
  EXPECT_EQ(end.end->winner, "Anna");
  EXPECT_EQ(state()["ziel"]["noch"], 0);
  EXPECT_EQ(state()["sieger"], json::parse(R"({"bahn":1,"name":"Anna"})"));
  EXPECT_EQ(state()["beendet"], true);
  EXPECT_FALSE(feed(kOne, Summary(" 11.000", " 11.667")).end);
  feed(kOne, Header("Cem", "05:10:00"));
  EXPECT_FALSE(feed(kTwo, Summary(" 13.000", " 13.000")).end);

  // The next set-up: race 2, and until its first lap the page has race 1's
  // result to show.
  feed(kTwo, Header("Dora", "05:10:01"));
  const json next = state();
  EXPECT_EQ(next["rennen"]["nummer"], 2);
  EXPECT_EQ(next["start"], nullptr);
  EXPECT_EQ(next["sieger"], nullptr);
  EXPECT_EQ(next["vorher"], json::parse(R"({"nummer":1,"datum":"24.12.2026 05:00:00","sieger":{"bahn":1,"name":"Anna"},
      "bahnen":[{"name":"Anna","runden":3,"beste":11.0},{"name":"Bert","runden":1,"beste":13.0}]})"));

  // A race closed without a lap has no winner to call, nor to show.
  EXPECT_FALSE(feed(kOne, Summary("%1000.000", "  0.000")).end);
  const LineNews empty = feed(kTwo, Summary("%1000.000", "  0.000"));
  ASSERT_TRUE(empty.end);
  EXPECT_EQ(empty.end->winnerLane, std::nullopt);
  EXPECT_EQ(state()["beendet"], true);
  EXPECT_EQ(state()["sieger"], nullptr);
}

// Without a lap target the race ends when its last table closes. The first
// log is read first, so it may already hold the next set-up when the second
// log's close comes: the board shows the new race alone at once, and that
// close tells race 1's end with its winner from the first log's table before.
TEST(LiveRaceOverARace, TheSecondCloseAfterTheNextSetUpEndsTheRaceBefore) {
  FedRace race;
  const auto feed = [&race](Lane lane, const std::vector<std::string>& lines) {
    std::vector<LineNews> ends;
    for (const std::string& line : lines) {
      LineNews news = race.Line(lane, line);
      if (news.end) ends.push_back(std::move(news));
    }
    return ends;
  };
  feed(kOne, Header("Anna", "05:00:00"));
  feed(kTwo, Header("Bert", "05:00:01"));
  feed(kOne, {Row(1, 12.5, 12.5), Row(2, 11.0, 23.5), Row(3, 11.5, 35.0)});
  feed(kTwo, {Row(1, 13.0, 13.0)});
  EXPECT_TRUE(feed(kOne, Summary(" 11.000", " 11.667")).empty());  // the second table is still open
  EXPECT_EQ(json::parse(race.StateJson())["beendet"], false);

  feed(kOne, Header("Cem", "05:10:00"));
  const json race1 = json::parse(R"({"nummer":1,"datum":"24.12.2026 05:00:00","sieger":{"bahn":1,"name":"Anna"},
      "bahnen":[{"name":"Anna","runden":3,"beste":11.0},{"name":"Bert","runden":1,"beste":13.0}]})");
  const json race2 = json::parse(R"({"rennen":{"datum":"24.12.2026 05:10:00","nummer":2},"beendet":false,
      "start":null,"ziel":null,"sieger":null,"bahnen":[{"name":"Cem","runden":0,"letzte":null,"beste":null,
      "besteRunde":0,"mittel":null,"zwischenzeit":null,"abgeschlossen":false,"zeiten":[],"doppeldruecke":0,
      "doppeldruckRunden":[],"fuehrt":false,"abstand":null},null],"achse":null})");
  json shown = race2;
  shown["vorher"] = race1;
  EXPECT_EQ(json::parse(race.StateJson()), shown);

  // Bert, with fewer laps than Anna, would win a race paired with Cem's
  // empty table or with none.
  const std::vector<LineNews> ends = feed(kTwo, Summary(" 13.000", " 13.000"));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_FALSE(ends[0].lap);
  EXPECT_EQ(ends[0].end->winnerLane, kOne);
  EXPECT_EQ(ends[0].end->winner, "Anna");
  EXPECT_EQ(json::parse(race.StateJson()), shown);

  EXPECT_TRUE(feed(kTwo, Header("Dora", "05:10:01")).empty());
  const json next = json::parse(race.StateJson());
  EXPECT_EQ(next["rennen"], race2["rennen"]);
  EXPECT_EQ(next["bahnen"][1]["name"], "Dora");
  EXPECT_EQ(next["vorher"], race1);
}

// The lap target is shown only for a race that can still reach it or has: a
// race closed past it (the target given on a later start) or short of it has
// none.
TEST(LiveRaceOverARace, TheTargetOnlyForARaceThatCanReachIt) {
  struct Case {
    const char* what;
    std::vector<std::string> anna;
    bool closed;
    json target;
  };
  const std::vector<Case> cases = {
      {"running below it", {Row(1, 10.0, 10.0)}, false, json::parse(R"({"runden":2,"noch":1})")},
      {"reached it", {Row(1, 10.0, 10.0), Row(2, 10.0, 20.0)}, true, json::parse(R"({"runden":2,"noch":0})")},
      {"driving on after it",
       {Row(1, 10.0, 10.0), Row(2, 10.0, 20.0), Row(3, 10.0, 30.0)},
       false,
       json::parse(R"({"runden":2,"noch":0})")},
      {"closed past it", {Row(1, 10.0, 10.0), Row(2, 10.0, 20.0), Row(3, 10.0, 30.0)}, true, nullptr},
      {"closed short of it", {Row(1, 10.0, 10.0)}, true, nullptr},
  };
  for (const Case& c : cases) {
    FedRace race(2);
    for (const std::string& line : Header("Anna", "05:00:00")) race.Line(kOne, line);
    for (const std::string& line : Header("Bert", "05:00:01")) race.Line(kTwo, line);
    for (const std::string& line : c.anna) race.Line(kOne, line);
    if (c.closed) {
      for (const std::string& line : Summary(" 10.000", " 10.000")) race.Line(kOne, line);
      for (const std::string& line : Summary("%1000.000", "  0.000")) race.Line(kTwo, line);
    }
    EXPECT_EQ(json::parse(race.StateJson())["ziel"], c.target) << c.what;
  }
}

// A new best lap is the race's best so far, on either lane: a lap that beats
// only its driver's own best is none.
TEST_F(LiveRaceTest, ANewBestIsTheBestOfTheRace) {
  Feed(kOne, Header("Anna", "05:00:00"));
  Feed(kTwo, Header("Bert", "05:00:01"));
  std::vector<bool> best;
  for (const auto& [lane, row] : std::vector<std::pair<Lane, std::string>>{{kOne, Row(1, 10.0, 10.0)},
                                                                           {kTwo, Row(1, 12.0, 12.0)},
                                                                           {kTwo, Row(2, 11.0, 23.0)},
                                                                           {kTwo, Row(3, 9.5, 32.5)},
                                                                           {kOne, Row(2, 9.8, 19.8)},
                                                                           {kOne, Row(3, 9.4, 29.2)}}) {
    best.push_back(race.Line(lane, row).lap->newBest);
  }
  EXPECT_EQ(best, (std::vector<bool>{false, false, false, true, false, true}));
}

// The chart's axis comes with the state: round ticks with their text, and
// the lap-number steps the page may label.
TEST_F(LiveRaceTest, TheChartAxisComesWithTheState) {
  Feed(kOne, Header("Anna", "05:00:00"));
  Feed(kOne, {Row(1, 1.5, 1.5), Row(2, 3.0, 4.5), Row(3, 2.2, 6.7), Row(4, 2.0, 8.7), Row(5, 60.0, 68.7)});
  EXPECT_EQ(State()["achse"], json::parse(R"({"min":1.0,"max":3.5,"rundenSchritte":[1,2,5],"marken":[
      {"wert":1.0,"text":"1,0"},{"wert":1.5,"text":"1,5"},{"wert":2.0,"text":"2,0"},{"wert":2.5,"text":"2,5"},
      {"wert":3.0,"text":"3,0"},{"wert":3.5,"text":"3,5"}]})"));
}

// With a shortest lap, a double press is no lap: its time joins the next
// one, which the page marks; it is never a best lap nor called, and the
// summary's best (the press) is not shown. The next table starts unmarked.
TEST(LiveRaceWithAShortestLap, ADoublePressJoinsTheNextLap) {
  FedRace race(std::nullopt, 1.0);
  std::vector<CountedLap> laps;
  for (const std::string& line : Header("Anna", "05:00:00")) (void)race.Line(kOne, line);
  for (const std::string& line :
       std::vector<std::string>{Row(1, 12.0, 12.0), Row(2, 0.148, 12.148), Row(3, 11.852, 24.0), Row(4, 11.5, 35.5)}) {
    if (auto lap = race.Line(kOne, line).lap) laps.push_back(*lap);
  }
  for (const std::string& line : Summary("  0.148", "  8.875")) (void)race.Line(kOne, line);
  ASSERT_EQ(laps.size(), 3u);
  EXPECT_EQ(laps[1].lap, 2u);
  EXPECT_DOUBLE_EQ(laps[1].lapTime, 12.0);
  EXPECT_FALSE(laps[1].newBest);
  EXPECT_TRUE(laps[2].newBest);
  const json lane = json::parse(race.StateJson())["bahnen"][0];
  EXPECT_EQ(lane["runden"], 3);
  EXPECT_EQ(lane["zeiten"], json::parse("[[12.0,12.0],[12.0,24.0],[11.5,35.5]]"));
  EXPECT_EQ(lane["beste"], 11.5);
  EXPECT_EQ(lane["besteRunde"], 3);
  EXPECT_EQ(lane["mittel"], 11.833);
  EXPECT_EQ(lane["doppeldruecke"], 1);
  EXPECT_EQ(lane["doppeldruckRunden"], json::parse("[2]"));

  for (const std::string& line : Header("Cem", "05:10:00")) (void)race.Line(kOne, line);
  (void)race.Line(kOne, Row(1, 11.0, 11.0));
  const json next = json::parse(race.StateJson())["bahnen"][0];
  EXPECT_EQ(next["doppeldruecke"], 0);
  EXPECT_EQ(next["doppeldruckRunden"], json::array());
}

TEST_F(LiveRaceTest, ARestartedLaneIsReadAgainFromNothing) {
  Feed(kOne, Header("Anna", "05:00:00"));
  Feed(kOne, {Row(1, 12.5, 12.5)});
  race.Restart(kOne);
  EXPECT_EQ(State()["bahnen"][0], nullptr);
  Feed(kOne, Header("Cem", "06:00:00"));
  EXPECT_EQ(State()["bahnen"][0]["name"], "Cem");
}

TEST_F(LiveRaceTest, NamesComeAsUtf8TextWhateverTheyHold) {
  Feed(kOne, Header("<script>Jürgen</script>", "05:00:00"));
  EXPECT_EQ(State()["bahnen"][0]["name"], "<script>Jürgen</script>");
}

// The follower and the race together on real files: a closed race, then the
// next table arriving in pieces as the race program writes it.
TEST(LiveRaceOnFiles, ANewTableInTheFilesIsTheRaceShown) {
  rundomat::testing::TemporaryFolder folder;
  const std::filesystem::path f1 = folder.path() / "f1.rnd";
  const std::filesystem::path f2 = folder.path() / "f2.rnd";
  auto append = [](const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (const std::string& line : lines) out << line << "\r\n";
  };
  append(f1, Header("Anna", "05:00:00"));
  append(f1, {Row(1, 12.5, 12.5)});
  append(f1, Summary(" 12.500", " 12.500"));
  append(f2, Header("Bert", "05:00:00"));
  append(f2, Summary("%1000.000", "  0.000"));

  FileFollower follower({f1, f2});
  LiveRace race;
  const FollowerSink sink{[&](Lane lane) { race.Restart(lane); },
                          [&](Lane lane, const analysis::FedLine& line) { (void)race.Line(lane, line); }};
  follower.Sync(sink);
  json state = json::parse(race.StateJson());
  EXPECT_EQ(state["beendet"], true);
  EXPECT_EQ(state["bahnen"][0]["runden"], 1);

  const std::vector<std::string> next = Header("Anna", "05:07:00");
  {
    std::ofstream out(f1, std::ios::binary | std::ios::app);
    out << next[0] << "\r\n" << next[1].substr(0, 10);  // cut inside the date line
  }
  follower.Sync(sink);
  state = json::parse(race.StateJson());
  EXPECT_EQ(state["bahnen"][0]["runden"], 0);  // the new table, its date still to come
  EXPECT_EQ(state["beendet"], false);
  {
    std::ofstream out(f1, std::ios::binary | std::ios::app);
    out << next[1].substr(10) << "\r\n" << next[2] << "\r\n" << next[3] << "\r\n";
  }
  append(f1, {Row(1, 11.0, 11.0)});
  append(f2, Header("Bert", "05:07:01"));
  follower.Sync(sink);
  state = json::parse(race.StateJson());
  EXPECT_EQ(state["rennen"]["datum"], "24.12.2026 05:07:00");
  EXPECT_EQ(state["bahnen"][0]["letzte"], 11.0);
  EXPECT_EQ(state["bahnen"][1]["name"], "Bert");
  EXPECT_EQ(state["bahnen"][1]["runden"], 0);
}

}  // namespace
}  // namespace rundomat::auswertung::live
