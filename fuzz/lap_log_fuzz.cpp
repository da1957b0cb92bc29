// Any bytes as a lap log: the reader never crashes or hangs, and reads the
// same tables whether the bytes come whole or in pieces of any size, as a
// follower of a growing file gets them. The first byte sets the piece size.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/line_splitter.hpp"
#include "analysis/personal_bests.hpp"
#include "analysis/races.hpp"
#include "analysis/table_builder.hpp"

namespace {

using namespace rundomat::analysis;

std::vector<LapTable> Read(std::string_view bytes, std::size_t piece) {
  LineSplitter splitter;
  TableBuilder builder(true);
  std::vector<LapTable> tables;
  const auto onLine = [&](const FedLine& line) {
    if (line.end <= line.offset || line.end > bytes.size()) __builtin_trap();
    auto result = builder.Feed(line);
    if (result.ended) tables.push_back(std::move(*result.ended));
  };
  for (std::size_t at = 0; at < bytes.size(); at += piece) splitter.Feed(bytes.substr(at, piece), onLine);
  splitter.Finish(onLine);
  if (auto last = builder.Finish()) tables.push_back(std::move(*last));
  return tables;
}

bool Same(const LapTable& a, const LapTable& b) {
  return a.name == b.name && a.setUp == b.setUp && a.laps.size() == b.laps.size() && a.closed == b.closed &&
         a.titleLine == b.titleLine && a.beginOffset == b.beginOffset && a.endOffset == b.endOffset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto whole = Read(bytes, bytes.size() + 1);
  const auto pieces = Read(bytes, piece);
  if (whole.size() != pieces.size()) __builtin_trap();
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const LapTable& t = whole[i];
    if (!Same(t, pieces[i]) || t.standings.rows != t.laps.size()) __builtin_trap();
    if (t.beginOffset > t.endOffset || t.endOffset > bytes.size()) __builtin_trap();
  }
  const auto races = PairRaces(whole, pieces);
  for (const Race& race : races) (void)race.Leader();
  (void)PersonalBests(races);
  return 0;
}
