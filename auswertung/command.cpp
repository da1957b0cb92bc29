#include "auswertung/command.hpp"

#include <algorithm>
#include <deque>

namespace rundomat::auswertung {
namespace {

// Filled while the command files' registrations run, before main().
std::deque<Command>& Registry() {
  static std::deque<Command> registry;
  return registry;
}

}  // namespace

bool RegisterCommand(Command command) {
  Registry().push_back(std::move(command));
  return true;
}

std::vector<const Command*> RegisteredCommands() {
  std::vector<const Command*> out;
  for (const Command& c : Registry()) out.push_back(&c);
  std::sort(out.begin(), out.end(), [](const Command* a, const Command* b) { return a->name < b->name; });
  return out;
}

}  // namespace rundomat::auswertung
