#include "auswertung/abend/heat_plan.hpp"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace rundomat::auswertung::abend {
namespace {

using Pair = std::array<std::size_t, 2>;

// Lanes by an Euler circuit: in a graph whose every vertex has even degree,
// walking each edge once and putting its start on lane 1 gives every vertex
// as many starts as ends. With an even number of drivers each has an odd
// degree; a helper vertex joined to all of them makes the degrees even, and
// dropping its edges again moves each driver by at most one.
std::vector<Pair> BalancedPairs(std::size_t n) {
  const std::size_t helper = n;
  const std::size_t vertices = n % 2 == 0 ? n + 1 : n;
  std::vector<std::vector<bool>> unused(vertices, std::vector<bool>(vertices, false));
  for (std::size_t a = 0; a < vertices; ++a) {
    for (std::size_t b = 0; b < vertices; ++b) unused[a][b] = a != b;
  }
  std::vector<std::size_t> next(vertices, 0);
  std::vector<Pair> directed;
  // Hierholzer's walk, iterative; the circuit's edges come out in reverse.
  std::vector<std::size_t> stack = {0};
  std::vector<std::size_t> circuit;
  while (!stack.empty()) {
    const std::size_t v = stack.back();
    while (next[v] < vertices && !unused[v][next[v]]) ++next[v];
    if (next[v] == vertices) {
      circuit.push_back(v);
      stack.pop_back();
      continue;
    }
    const std::size_t w = next[v];
    unused[v][w] = unused[w][v] = false;
    stack.push_back(w);
  }
  std::reverse(circuit.begin(), circuit.end());
  for (std::size_t i = 0; i + 1 < circuit.size(); ++i) {
    const std::size_t a = circuit[i];
    const std::size_t b = circuit[i + 1];
    if (a != helper && b != helper) directed.push_back({a, b});
  }
  // Back into the order of the pairs, so the plan reads from the first driver on.
  std::sort(directed.begin(), directed.end(),
            [](const Pair& x, const Pair& y) { return std::minmax(x[0], x[1]) < std::minmax(y[0], y[1]); });
  return directed;
}

bool Shares(const Pair& a, const Pair& b) { return a[0] == b[0] || a[0] == b[1] || a[1] == b[0] || a[1] == b[1]; }

// Puts the heats in an order: the next heat is one of drivers who have
// driven least and waited longest; with enough drivers it must not share a
// driver with the heat before, and a dead end is left for the next choice.
class HeatOrder {
 public:
  // A second leg goes on from the first: the heats driven so far, who drove
  // when, and the last heat.
  HeatOrder(std::size_t drivers, std::size_t heatsBefore, std::vector<std::size_t> driven,
            std::vector<std::size_t> lastHeat, std::optional<Pair> previous)
      : strict_(drivers >= kRestFromDrivers),
        driven_(std::move(driven)),
        lastHeat_(std::move(lastHeat)),
        previous_(previous),
        base_(heatsBefore) {}

  std::vector<Pair> Order(const std::vector<Pair>& pairs) {
    pairs_ = pairs;
    used_.assign(pairs.size(), false);
    order_.clear();
    if (!Extend()) {
      // Fewer than five drivers: take the best order the preference gives.
      strict_ = false;
      used_.assign(pairs.size(), false);
      order_.clear();
      Extend();
    }
    std::vector<Pair> out;
    for (std::size_t i : order_) out.push_back(pairs_[i]);
    return out;
  }

  const std::vector<std::size_t>& Driven() const { return driven_; }
  const std::vector<std::size_t>& LastHeat() const { return lastHeat_; }

 private:
  std::optional<Pair> Previous() const {
    if (!order_.empty()) return pairs_[order_.back()];
    return previous_;
  }

  bool Extend() {
    if (order_.size() == pairs_.size()) return true;
    const std::size_t heat = Heats();
    std::vector<std::pair<std::tuple<bool, std::size_t, std::size_t, std::size_t>, std::size_t>> candidates;
    const auto previous = Previous();
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (used_[i]) continue;
      const Pair& p = pairs_[i];
      const bool shares = previous && Shares(*previous, p);
      if (shares && strict_) continue;
      const std::size_t waited = Waited(p[0], heat) + Waited(p[1], heat);
      candidates.push_back({{shares, driven_[p[0]] + driven_[p[1]], ~waited, i}, i});
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [key, i] : candidates) {
      Take(i, heat);
      if (Extend()) return true;
      Undo(i);
      if (!strict_) return false;
    }
    return false;
  }

  std::size_t Heats() const { return base_ + order_.size(); }
  std::size_t Waited(std::size_t driver, std::size_t heat) const {
    return lastHeat_[driver] == 0 ? heat + 1 : heat - lastHeat_[driver];
  }

  void Take(std::size_t i, std::size_t heat) {
    used_[i] = true;
    order_.push_back(i);
    undo_.push_back({lastHeat_[pairs_[i][0]], lastHeat_[pairs_[i][1]]});
    for (std::size_t d : pairs_[i]) {
      ++driven_[d];
      lastHeat_[d] = heat + 1;
    }
  }

  void Undo(std::size_t i) {
    used_[i] = false;
    order_.pop_back();
    const Pair last = undo_.back();
    undo_.pop_back();
    lastHeat_[pairs_[i][0]] = last[0];
    lastHeat_[pairs_[i][1]] = last[1];
    for (std::size_t d : pairs_[i]) --driven_[d];
  }

  bool strict_;
  std::vector<std::size_t> driven_;
  std::vector<std::size_t> lastHeat_;  // 1-based heat a driver last drove, 0 for none
  std::optional<Pair> previous_;
  std::size_t base_;
  std::vector<Pair> pairs_;
  std::vector<bool> used_;
  std::vector<std::size_t> order_;
  std::vector<Pair> undo_;
};

}  // namespace

std::vector<Heat> PlanHeats(std::size_t drivers, Mode mode) {
  const std::vector<Pair> pairs = BalancedPairs(drivers);
  HeatOrder first(drivers, 0, std::vector<std::size_t>(drivers, 0), std::vector<std::size_t>(drivers, 0), std::nullopt);
  std::vector<Pair> order = first.Order(pairs);
  if (mode == Mode::kSpurwechsel) {
    std::vector<Pair> swapped;
    for (const Pair& p : pairs) swapped.push_back({p[1], p[0]});
    HeatOrder second(drivers, order.size(), first.Driven(), first.LastHeat(), order.back());
    const std::vector<Pair> rest = second.Order(swapped);
    order.insert(order.end(), rest.begin(), rest.end());
  }
  std::vector<Heat> heats;
  for (const Pair& p : order) heats.push_back({heats.size() + 1, p});
  return heats;
}

}  // namespace rundomat::auswertung::abend
