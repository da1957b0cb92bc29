#include "auswertung/abend/evening.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "auswertung/name_match.hpp"
#include "platform/cp437.hpp"

namespace rundomat::auswertung::abend {
namespace {

FilePosition PositionOf(const toml::source_region& region) {
  return {static_cast<std::uint32_t>(region.begin.line), static_cast<std::uint32_t>(region.begin.column)};
}

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

std::string Listed(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + Quoted(item);
  return out;
}

// Edits between two keys, for the nearest allowed key of a misspelt one.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// What the parser says, in German where the fault is a common one; the
// parser's own words stay beside a rarer one so that nothing is lost.
std::string SyntaxText(std::string_view description) {
  if (description.find("cannot redefine existing") != std::string_view::npos) {
    return "der Schlüssel steht schon weiter oben";
  }
  if (description.find("end-of-file") != std::string_view::npos) return "die Datei endet mitten in einem Wert";
  return "kein gültiges TOML (" + std::string(description) + ")";
}

const std::map<std::string_view, Mode> kModes = {{"jeder-gegen-jeden", Mode::kJederGegenJeden},
                                                 {"spurwechsel", Mode::kSpurwechsel}};
const std::map<std::string_view, Scoring> kScorings = {{"punkte", Scoring::kPunkte}, {"runden", Scoring::kRunden}};
const std::map<std::string_view, Action> kActions = {{"streichen", Action::kStreichen},
                                                     {"nachtragen", Action::kNachtragen},
                                                     {"strafe", Action::kStrafe},
                                                     {"ungueltig", Action::kUngueltig},
                                                     {"disqualifiziert", Action::kDisqualifiziert}};

template <typename T>
std::vector<std::string> KeysOf(const std::map<std::string_view, T>& choices) {
  std::vector<std::string> out;
  for (const auto& [key, value] : choices) out.emplace_back(key);
  return out;
}

// Reads one table's keys: each key is taken by its handler; a key without
// one is an error that names the nearest allowed key.
class TableReader {
 public:
  using Handler = std::function<void(const toml::node&, FilePosition)>;

  TableReader(const Evening& evening, std::string what) : evening_(evening), what_(std::move(what)) {}

  void On(std::string key, Handler handler) { handlers_.emplace_back(std::move(key), std::move(handler)); }

  void Read(const toml::table& table) {
    for (auto&& [key, node] : table) {
      // A named copy: clang 14 cannot capture a structured binding.
      const std::string_view name = key.str();
      const auto handler = std::find_if(handlers_.begin(), handlers_.end(),
                                        [&](const auto& h) { return h.first == name; });
      if (handler == handlers_.end()) evening_.Fail(PositionOf(key.source()), UnknownKeyText(key.str()));
      seen_.push_back(handler->first);
      handler->second(node, PositionOf(node.source()));
    }
  }

  bool Has(std::string_view key) const { return std::find(seen_.begin(), seen_.end(), key) != seen_.end(); }

 private:
  std::string UnknownKeyText(std::string_view key) const {
    std::string nearest;
    std::size_t best = 3;
    std::vector<std::string> allowed;
    for (const auto& [name, handler] : handlers_) {
      allowed.push_back(name);
      if (const std::size_t d = Distance(key, name); d < best) {
        best = d;
        nearest = name;
      }
    }
    std::string text = "unbekannter Schlüssel " + Quoted(key) + (what_.empty() ? "" : " " + what_);
    if (!nearest.empty()) return text + " (gemeint ist wohl " + Quoted(nearest) + ")";
    return text + " (erlaubt: " + Listed(allowed) + ")";
  }

  const Evening& evening_;
  std::string what_;
  std::vector<std::pair<std::string, Handler>> handlers_;
  std::vector<std::string> seen_;
};

class Values {
 public:
  explicit Values(const Evening& evening) : evening_(evening) {}

  std::string Text(const toml::node& node, FilePosition at, std::string_view key) const {
    if (!node.is_string()) evening_.Fail(at, Quoted(key) + " muss ein Text in Anführungszeichen sein");
    return *node.value<std::string>();
  }

  std::int64_t Whole(const toml::node& node, FilePosition at, std::string_view key, std::int64_t low,
                     std::int64_t high) const {
    if (!node.is_integer()) evening_.Fail(at, Quoted(key) + " muss eine ganze Zahl sein");
    const std::int64_t value = *node.value<std::int64_t>();
    if (value < low || value > high) {
      evening_.Fail(at, Quoted(key) + " " + std::to_string(value) + " geht nicht (" + std::to_string(low) + " bis " +
                            std::to_string(high) + ")");
    }
    return value;
  }

  // A positive number of seconds, whole or with decimals.
  double Seconds(const toml::node& node, FilePosition at, std::string_view key) const {
    if (!node.is_number()) evening_.Fail(at, Quoted(key) + " muss eine Zahl (Sekunden) sein");
    const double value = *node.value<double>();
    if (!(value > 0) || !std::isfinite(value)) evening_.Fail(at, Quoted(key) + " muss größer als 0 sein");
    return value;
  }

  template <typename T>
  T Choice(const toml::node& node, FilePosition at, std::string_view key,
           const std::map<std::string_view, T>& choices) const {
    const std::string text = Text(node, at, key);
    const auto found = choices.find(text);
    if (found == choices.end()) {
      evening_.Fail(at, std::string(key) + " " + Quoted(text) + " gibt es nicht (erlaubt: " + Listed(KeysOf(choices)) +
                            ")");
    }
    return found->second;
  }

 private:
  const Evening& evening_;
};

// "3:00", "12:30", "0:45.5": minutes and seconds below 60.
std::optional<double> ParseDuration(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || text.size() - colon < 3) return std::nullopt;
  const std::string minutes = text.substr(0, colon);
  const std::string seconds = text.substr(colon + 1);
  if (!std::all_of(minutes.begin(), minutes.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (!(seconds[0] >= '0' && seconds[0] <= '5' && seconds[1] >= '0' && seconds[1] <= '9')) return std::nullopt;
  double fraction = 0;
  if (seconds.size() > 2) {
    if (seconds[2] != '.' || seconds.size() == 3) return std::nullopt;
    double scale = 0.1;
    for (std::size_t i = 3; i < seconds.size(); ++i, scale /= 10) {
      if (seconds[i] < '0' || seconds[i] > '9') return std::nullopt;
      fraction += (seconds[i] - '0') * scale;
    }
  }
  if (minutes.size() > 4) return std::nullopt;
  const double total = std::stod(minutes) * 60 + std::stod(seconds.substr(0, 2)) + fraction;
  if (!(total > 0)) return std::nullopt;
  return total;
}

void ReadDrivers(const toml::node& node, FilePosition at, Evening& evening) {
  const toml::array* list = node.as_array();
  if (!list) evening.Fail(at, "„fahrer“ muss eine Liste von Namen sein, etwa [\"Anna\", \"Bert\"]");
  std::vector<std::string> folded;
  for (const toml::node& entry : *list) {
    const FilePosition entryAt = PositionOf(entry.source());
    if (!entry.is_string()) evening.Fail(entryAt, "ein Name in „fahrer“ muss ein Text in Anführungszeichen sein");
    const std::string name = *entry.value<std::string>();
    if (name.empty()) evening.Fail(entryAt, "ein Name in „fahrer“ ist leer");
    if (!Utf8ToCp437(name))
      evening.Fail(entryAt, Quoted(name) + " hat Zeichen, die das Rennprogramm nicht schreiben kann");
    const std::string key = FoldedName(name);
    if (std::find(folded.begin(), folded.end(), key) != folded.end()) {
      evening.Fail(entryAt, Quoted(name) + " steht zweimal in „fahrer“");
    }
    folded.push_back(key);
    evening.drivers.push_back(name);
  }
  if (evening.drivers.size() < kMinDrivers || evening.drivers.size() > kMaxDrivers) {
    evening.Fail(at,
                 "„fahrer“ nennt " + std::to_string(evening.drivers.size()) + " Namen; ein Abend hat 2 bis 32 Fahrer");
  }
}

void ReadPoints(const toml::node& node, FilePosition at, Evening& evening) {
  const toml::table* table = node.as_table();
  if (!table) evening.Fail(at, "„punkte“ muss eine Tabelle sein, etwa { sieg = 2, niederlage = 0 }");
  const Values values(evening);
  TableReader reader(evening, "in „punkte“");
  const auto points = [&](std::string key, int& target) {
    reader.On(key, [&values, &target, key](const toml::node& n, FilePosition p) {
      target = static_cast<int>(values.Whole(n, p, key, 0, 1000));
    });
  };
  points("sieg", evening.points.sieg);
  points("niederlage", evening.points.niederlage);
  points("unentschieden", evening.points.unentschieden);
  points("beste_runde", evening.points.besteRunde);
  reader.Read(*table);
}

void ReadCorrection(const toml::table& table, Evening& evening) {
  Correction c;
  c.at = PositionOf(table.source());
  const Values values(evening);
  TableReader reader(evening, "in [[korrektur]]");
  FilePosition actionAt;
  FilePosition secondsAt;
  FilePosition lapsAt;
  reader.On("rennen", [&](const toml::node& n, FilePosition p) {
    c.race = static_cast<std::size_t>(values.Whole(n, p, "rennen", 1, 1'000'000'000));
    c.raceAt = p;
  });
  reader.On("bahn", [&](const toml::node& n, FilePosition p) {
    c.lane = analysis::LaneAt(static_cast<std::size_t>(values.Whole(n, p, "bahn", 1, 2) - 1));
    c.whoAt = p;
  });
  reader.On("name", [&](const toml::node& n, FilePosition p) {
    c.name = values.Text(n, p, "name");
    c.whoAt = p;
  });
  reader.On("runde", [&](const toml::node& n, FilePosition p) {
    c.lap = static_cast<std::uint64_t>(values.Whole(n, p, "runde", 1, 1'000'000'000));
    c.lapAt = p;
  });
  reader.On("aktion", [&](const toml::node& n, FilePosition p) {
    c.action = values.Choice(n, p, "aktion", kActions);
    actionAt = p;
  });
  reader.On("sekunden", [&](const toml::node& n, FilePosition p) {
    c.seconds = values.Seconds(n, p, "sekunden");
    secondsAt = p;
  });
  reader.On("runden", [&](const toml::node& n, FilePosition p) {
    c.laps = static_cast<std::uint64_t>(values.Whole(n, p, "runden", 1, 1000));
    lapsAt = p;
  });
  reader.On("grund", [&](const toml::node& n, FilePosition p) { c.reason = values.Text(n, p, "grund"); });
  reader.Read(table);

  for (const char* key : {"rennen", "aktion", "grund"}) {
    if (!reader.Has(key)) evening.Fail(c.at, "der Korrektur fehlt " + Quoted(key));
  }
  const std::string action = Quoted(ActionKey(c.action));
  const auto refuse = [&](const char* key, FilePosition p) {
    if (reader.Has(key)) evening.Fail(p, Quoted(key) + " passt nicht zu aktion " + action);
  };
  if (c.lane && c.name) evening.Fail(c.whoAt, "„bahn“ oder „name“, nicht beides");
  const bool onePerson = c.action != Action::kUngueltig;
  if (onePerson && !c.lane && !c.name) evening.Fail(actionAt, "aktion " + action + " braucht „bahn“ oder „name“");
  if (!onePerson) {
    refuse("bahn", c.whoAt);
    refuse("name", c.whoAt);
  }
  const bool lapAction = c.action == Action::kStreichen || c.action == Action::kNachtragen;
  if (lapAction && !c.lap) evening.Fail(actionAt, "aktion " + action + " braucht „runde“");
  if (!lapAction) refuse("runde", c.lapAt);
  if (c.action == Action::kStrafe) {
    if (reader.Has("sekunden") == reader.Has("runden")) {
      evening.Fail(actionAt, "aktion " + action + " braucht entweder „sekunden“ oder „runden“");
    }
  } else {
    refuse("sekunden", secondsAt);
    refuse("runden", lapsAt);
  }
  evening.corrections.push_back(std::move(c));
}

void ReadCorrections(const toml::node& node, FilePosition at, Evening& evening) {
  const toml::array* list = node.as_array();
  if (!list || !list->is_array_of_tables()) evening.Fail(at, "Korrekturen stehen als [[korrektur]]-Abschnitte");
  for (const toml::node& entry : *list) ReadCorrection(*entry.as_table(), evening);
}

}  // namespace

EveningFileError::EveningFileError(const std::string& label, FilePosition at, const std::string& text)
    : std::runtime_error(at.line == 0
                             ? label + ": " + text
                             : label + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + text) {}

void Evening::Fail(FilePosition at, const std::string& text) const { throw EveningFileError(label, at, text); }

Evening ParseEvening(std::string_view text, const std::string& label) {
  Evening evening;
  evening.label = label;
  toml::table root;
  try {
    root = toml::parse(text, label);
  } catch (const toml::parse_error& e) {
    evening.Fail(PositionOf(e.source()), SyntaxText(e.description()));
  }
  const Values values(evening);
  TableReader reader(evening, "");
  reader.On("titel", [&](const toml::node& n, FilePosition p) { evening.title = values.Text(n, p, "titel"); });
  reader.On("datum", [&](const toml::node& n, FilePosition p) {
    if (!n.is_date()) evening.Fail(p, "„datum“ muss ein Datum wie 2026-12-28 sein (ohne Anführungszeichen)");
    const toml::date d = *n.value<toml::date>();
    evening.date = CalendarDate{d.year, d.month, d.day};
  });
  reader.On("fahrer", [&](const toml::node& n, FilePosition p) { ReadDrivers(n, p, evening); });
  reader.On("modus", [&](const toml::node& n, FilePosition p) { evening.mode = values.Choice(n, p, "modus", kModes); });
  reader.On("runden", [&](const toml::node& n, FilePosition p) {
    evening.lapTarget = static_cast<int>(values.Whole(n, p, "runden", 0, kMaxLapTarget));
  });
  reader.On("dauer", [&](const toml::node& n, FilePosition p) {
    evening.duration = ParseDuration(values.Text(n, p, "dauer"));
    if (!evening.duration) evening.Fail(p, "„dauer“ erwartet Minuten und Sekunden wie \"3:00\"");
  });
  reader.On("wertung",
            [&](const toml::node& n, FilePosition p) { evening.scoring = values.Choice(n, p, "wertung", kScorings); });
  reader.On("punkte", [&](const toml::node& n, FilePosition p) { ReadPoints(n, p, evening); });
  reader.On("mindestrunde",
            [&](const toml::node& n, FilePosition p) { evening.minimumLap = values.Seconds(n, p, "mindestrunde"); });
  reader.On("korrektur", [&](const toml::node& n, FilePosition p) { ReadCorrections(n, p, evening); });
  reader.Read(root);
  if (!reader.Has("fahrer")) evening.Fail({}, "„fahrer“ fehlt: die Liste der Fahrer des Abends");
  return evening;
}

Evening ReadEvening(const std::filesystem::path& path, const std::string& label) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw EveningFileUnreadable(label + ": ist ein Ordner");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw EveningFileUnreadable(label + (std::filesystem::exists(path, error)
                                             ? ": nicht lesbar"
                                             : ": Datei nicht gefunden (rundomat-auswertung neu legt eine an)"));
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseEvening(text.str(), label);
}

std::string ModeText(Mode mode) { return mode == Mode::kSpurwechsel ? "Spurwechsel" : "jeder gegen jeden"; }

std::string DurationText(double seconds) {
  const auto whole = static_cast<long long>(std::floor(seconds));
  std::string out = std::to_string(whole / 60) + ":" + (whole % 60 < 10 ? "0" : "") + std::to_string(whole % 60);
  const double rest = seconds - static_cast<double>(whole);
  if (rest > 0.0005) {
    const std::string fraction = std::to_string(rest);  // "0.500000"
    out += fraction.substr(1, 4);
    out.erase(out.find_last_not_of('0') + 1);
  }
  return out;
}

std::string ActionKey(Action action) {
  for (const auto& [key, value] : kActions) {
    if (value == action) return std::string(key);
  }
  return {};
}

}  // namespace rundomat::auswertung::abend
