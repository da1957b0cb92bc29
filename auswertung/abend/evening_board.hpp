#pragma once
// The evening on the live board: the heat being driven, the next one and
// the standings, rebuilt from the logs and the evening file whenever one of
// them has changed.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "auswertung/abend/evening_call.hpp"
#include "auswertung/abend/reckoning.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung::abend {

class EveningBoard {
 public:
  // Reads the evening file: EveningFileError for a fault, FileFault when
  // it cannot be read. A fault that appears later, while the evening is
  // driven, is told on `err` once and the last good reckoning stays.
  EveningBoard(const LogPaths& paths, EveningSource source, std::ostream& err);

  // The lap target of the evening's races; nothing for races stopped by hand.
  std::optional<std::uint64_t> LapTarget() const;
  // {"titel", "laeufe", "lauf", "naechster", "wertung", "nach"} as JSON text.
  std::string StateJson();
  // "Nächster Lauf: Carla gegen Dieter", empty when no heat is open.
  std::string NextHeatCall();

 private:
  void Refresh();

  LogPaths paths_;
  EveningSource source_;
  std::ostream& err_;
  Evening evening_;
  Reckoning reckoning_;
  std::string stamp_;  // sizes and times of the files the reckoning was built from
  std::string told_;   // the fault told last
};

}  // namespace rundomat::auswertung::abend
