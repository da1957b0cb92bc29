#include "auswertung/live/live_race.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "auswertung/live/file_follower.hpp"
#include "tests/analysis/log_fixtures.hpp"
#include "tests/support/files.hpp"

namespace rundomat::live {
namespace {

using nlohmann::json;
using rundomat::testing::Cp437;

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

class LiveRaceTest : public ::testing::Test {
 protected:
  std::vector<CountedLap> Feed(int lane, const std::vector<std::string>& lines) {
    std::vector<CountedLap> laps;
    for (const std::string& line : lines) {
      if (auto lap = race.Line(lane, line)) laps.push_back(*lap);
    }
    return laps;
  }
  json State() const { return json::parse(race.StateJson()); }
  LiveRace race;
};

TEST_F(LiveRaceTest, KnowsEveryLapBestMeanAndWhoLeads) {
  EXPECT_EQ(State(), json::parse(R"({"rennen":null,"beendet":false,"bahnen":[null,null]})"));
  Feed(0, Header("Anna", "05:00:00"));
  Feed(1, Header("Bert", "05:00:01"));
  const std::vector<CountedLap> anna = Feed(0, {Row(1, 12.5, 12.5), Row(2, 11.0, 23.5), Row(3, 11.5, 35.0)});
  ASSERT_EQ(anna.size(), 3u);
  EXPECT_EQ(anna[0].name, "Anna");
  EXPECT_EQ(anna[0].lap, 1u);
  EXPECT_FALSE(anna[0].newBest);  // the first lap is the only one yet, no news
  EXPECT_TRUE(anna[1].newBest);
  EXPECT_FALSE(anna[2].newBest);
  EXPECT_DOUBLE_EQ(anna[2].lapTime, 11.5);
  Feed(1, {Row(1, 13.0, 13.0), Row(2, 12.0, 25.0)});

  const json state = State();
  EXPECT_EQ(state["rennen"]["datum"], "24.12.2026 05:00:00");
  EXPECT_EQ(state["beendet"], false);
  const json& a = state["bahnen"][0];
  EXPECT_EQ(a["name"], "Anna");
  EXPECT_EQ(a["runden"], 3);
  EXPECT_TRUE(a["runden"].is_number_integer());
  EXPECT_EQ(a["letzte"], 11.5);
  EXPECT_EQ(a["beste"], 11.0);
  EXPECT_EQ(a["besteRunde"], 2);
  EXPECT_DOUBLE_EQ(a["mittel"].get<double>(), 35.0 / 3);
  EXPECT_EQ(a["zwischenzeit"], 35.0);
  EXPECT_EQ(a["zeiten"], json::parse("[[12.5,12.5],[11.0,23.5],[11.5,35.0]]"));
  EXPECT_EQ(a["fuehrt"], true);
  EXPECT_EQ(a["abstand"], nullptr);
  const json& b = state["bahnen"][1];
  EXPECT_EQ(b["fuehrt"], false);
  EXPECT_EQ(b["abstand"], json::parse(R"({"runden":1})"));

  // Level on laps: the earlier split leads, the other is behind by the time.
  Feed(1, {Row(3, 9.0, 34.0)});
  const json level = State();
  EXPECT_EQ(level["bahnen"][1]["fuehrt"], true);
  EXPECT_DOUBLE_EQ(level["bahnen"][0]["abstand"]["sekunden"].get<double>(), 1.0);
}

TEST_F(LiveRaceTest, ANewTableIsANewRaceAndClosedTablesEndIt) {
  Feed(0, Header("Anna", "05:00:00"));
  Feed(1, Header("Bert", "05:00:00"));
  Feed(0, {Row(1, 12.5, 12.5)});
  Feed(0, Summary("%1000.000", " 12.500"));
  EXPECT_EQ(State()["bahnen"][0]["abgeschlossen"], true);
  EXPECT_EQ(State()["beendet"], false);
  Feed(1, Summary("%1000.000", "  0.000"));
  EXPECT_EQ(State()["beendet"], true);

  // The next set-up reaches the first log first: the old race's lane is not
  // shown beside the new one.
  Feed(0, Header("Anna", "05:10:00"));
  json state = State();
  EXPECT_EQ(state["rennen"]["datum"], "24.12.2026 05:10:00");
  EXPECT_EQ(state["beendet"], false);
  EXPECT_EQ(state["bahnen"][0]["runden"], 0);
  EXPECT_EQ(state["bahnen"][0]["letzte"], nullptr);
  EXPECT_EQ(state["bahnen"][1], nullptr);
  Feed(1, Header("Bert", "05:10:01"));
  EXPECT_EQ(State()["bahnen"][1]["name"], "Bert");
}

TEST_F(LiveRaceTest, ARestartedLaneIsReadAgainFromNothing) {
  Feed(0, Header("Anna", "05:00:00"));
  Feed(0, {Row(1, 12.5, 12.5)});
  race.Restart(0);
  EXPECT_EQ(State()["bahnen"][0], nullptr);
  Feed(0, Header("Cem", "06:00:00"));
  EXPECT_EQ(State()["bahnen"][0]["name"], "Cem");
}

TEST_F(LiveRaceTest, NamesComeAsUtf8TextWhateverTheyHold) {
  Feed(0, Header("<script>Jürgen</script>", "05:00:00"));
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
  const FollowerSink sink{[&](int lane) { race.Restart(lane); },
                          [&](int lane, std::string_view line) { race.Line(lane, line); }};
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
}  // namespace rundomat::live
