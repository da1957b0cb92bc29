// plan: the heat plan of the evening, one line per heat with its state, and
// what became of each race of the evening. It works before the first race.

#include <memory>
#include <ostream>

#include "auswertung/abend/evening_call.hpp"
#include "auswertung/abend/evening_text.hpp"
#include "auswertung/command.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

void PrintPlan(const abend::Evening& evening, const abend::Reckoning& reckoning, std::ostream& out) {
  out << abend::EveningHeading(evening, reckoning) << '\n';
  std::vector<std::string> heats;
  std::size_t width = 0;
  for (const abend::Heat& heat : reckoning.plan) {
    heats.push_back(abend::HeatText(evening, heat));
    width = std::max(width, TextWidth(heats.back()));
  }
  for (std::size_t i = 0; i < heats.size(); ++i) {
    out << heats[i] << std::string(width - TextWidth(heats[i]) + 2, ' ') << abend::HeatStateText(evening, reckoning, i)
        << '\n';
  }
  if (reckoning.matching.races.empty()) return;
  out << "\nRennen des Abends:\n";
  for (const abend::RaceAssignment& a : reckoning.matching.races) out << abend::RaceFateText(reckoning, a) << '\n';
}

CommandRun SetUpPlan(CLI::App& sub) {
  auto named = std::make_shared<std::string>();
  abend::AddEveningOption(sub, *named);
  return [named](const Invocation& call) {
    return abend::WithEvening(call, *named, [&](const abend::Evening& evening, const abend::Reckoning& reckoning) {
      PrintPlan(evening, reckoning, call.out);
      return kExitOk;
    });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"plan", "der Laufplan des Abends: wer gegen wen auf welcher Bahn, gefahren, als Nächstes oder offen", SetUpPlan});

}  // namespace
}  // namespace rundomat::auswertung
