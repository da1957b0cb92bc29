// Races from the two files: pairs by position confirmed by the date lines,
// a table without a partner as a race of its own, the leader by laps, and
// the bests per name.

#include "analysis/races.hpp"

#include <gtest/gtest.h>

#include "analysis/personal_bests.hpp"

namespace rundomat::analysis {
namespace {

LapTable At(std::string name, int minute, int second, std::vector<double> laps = {}) {
  LapTable t;
  t.name = std::move(name);
  t.setUp = LocalDateTime{2024, 3, 5, 12, minute, second};
  double split = 0;
  for (double lap : laps) {
    split += lap;
    t.standings.Add({{static_cast<double>(t.standings.rows + 1)}, {lap}, {split}});
  }
  t.closed = true;
  return t;
}

// "a1-b1" is race of lane 1 table 1 with lane 2 table 1; "-b2" lane 2 alone.
std::vector<std::string> Pairs(const std::vector<LapTable>& one, const std::vector<LapTable>& two) {
  std::vector<std::string> out;
  for (const Race& race : PairRaces(one, two)) {
    std::string text;
    if (race.lanes[0]) text += "a" + std::to_string(race.lanes[0] - one.data() + 1);
    text += "-";
    if (race.lanes[1]) text += "b" + std::to_string(race.lanes[1] - two.data() + 1);
    out.push_back(text);
  }
  return out;
}

TEST(Races, LockstepConfirmedByTheDateLines) {
  using V = std::vector<std::string>;
  const std::vector<LapTable> one = {At("A", 0, 0), At("A", 5, 0), At("A", 10, 0)};
  // The second header a second later, as when the clock moves on between them.
  EXPECT_EQ(Pairs(one, {At("B", 0, 1), At("B", 5, 0), At("B", 10, 1)}), (V{"a1-b1", "a2-b2", "a3-b3"}));
  EXPECT_EQ(Pairs(one, {At("B", 0, 1), At("B", 10, 1)}), (V{"a1-b1", "a2-", "a3-b2"}));
  EXPECT_EQ(Pairs(one, {At("B", 7, 0)}), (V{"a1-", "a2-", "-b1", "a3-"}));
  EXPECT_EQ(Pairs({}, {At("B", 0, 0)}), (V{"-b1"}));
  EXPECT_EQ(Pairs(one, {}), (V{"a1-", "a2-", "a3-"}));
  // A table without its date line is paired by its position.
  LapTable undated = At("B", 0, 0);
  undated.setUp.reset();
  EXPECT_EQ(Pairs(one, {At("B", 0, 0), undated}), (V{"a1-b1", "a2-b2", "a3-"}));
}

TEST(Races, MoreLapsLeadEqualLapsGoToParticipantTwoAndNoLapsToNobody) {
  const std::vector<LapTable> one = {At("A", 0, 0, {10, 10}), At("A", 5, 0, {5}), At("A", 10, 0), At("A", 15, 0, {9})};
  const std::vector<LapTable> two = {At("B", 0, 0, {20}), At("B", 5, 0, {50}), At("B", 10, 0)};
  const auto races = PairRaces(one, two);
  ASSERT_EQ(races.size(), 4u);
  EXPECT_EQ(races[0].Leader(), Lane::kOne);
  EXPECT_EQ(races[1].Leader(), Lane::kTwo) << "equal laps, whatever the times";
  EXPECT_EQ(races[2].Leader(), std::nullopt) << "no laps at all";
  EXPECT_EQ(races[3].Leader(), Lane::kOne) << "the other lane is missing";
  EXPECT_EQ(races[3].number, 4u);
}

// A table without a lap is no race driven: "anna" drove none.
TEST(Races, PersonalBestsPerNameOverBothLanes) {
  const std::vector<LapTable> one = {At("Anna", 0, 0, {12, 11.5}), At("Bert", 5, 0, {9.75, 30}), At("Anna", 10, 0)};
  const std::vector<LapTable> two = {At("Bert", 0, 0, {10}), At("Anna", 5, 0, {11, 11}), At("anna", 10, 0)};
  const auto bests = PersonalBests(PairRaces(one, two));
  ASSERT_EQ(bests.size(), 2u);
  EXPECT_EQ(bests[0].name, "Bert");
  EXPECT_EQ(bests[0].races, 2u);
  EXPECT_EQ(bests[0].laps, 3);
  EXPECT_DOUBLE_EQ(*bests[0].bestLap, 9.75);
  EXPECT_EQ(bests[0].bestLapRace, 2u);
  EXPECT_EQ(bests[0].bestLapSetUp->IsoText(), "2024-03-05T12:05:00");
  EXPECT_DOUBLE_EQ(*bests[0].bestMean, 10);
  EXPECT_EQ(bests[1].name, "Anna");
  EXPECT_EQ(bests[1].races, 2u);
  EXPECT_DOUBLE_EQ(*bests[1].bestLap, 11);
  EXPECT_DOUBLE_EQ(*bests[1].bestMean, 11);
}

}  // namespace
}  // namespace rundomat::analysis
