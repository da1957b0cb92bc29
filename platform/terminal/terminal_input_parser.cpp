#include "platform/terminal/terminal_input_parser.hpp"

#include "platform/cp437.hpp"

namespace rundomat {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;

struct Step {
  enum class Kind : std::uint8_t { Key, Refused, Nothing, Incomplete };
  Kind kind = Kind::Nothing;
  InputEvent event{};
  std::size_t used = 0;
};

Step Key(InputEvent event, std::size_t used) { return {Step::Kind::Key, event, used}; }
Step Nothing(std::size_t used) { return {Step::Kind::Nothing, {}, used}; }
Step Incomplete() { return {Step::Kind::Incomplete, {}, 0}; }
Step LoneEsc() { return Key(InputEvent::Char(kEsc), 1); }

Step ScanOrNothing(std::optional<std::uint8_t> scan, std::size_t used) {
  return scan ? Key(InputEvent::ScanCode(*scan), used) : Nothing(used);
}

// The final letter of "Esc [ A" or "Esc O A" (also with modifiers, "Esc [ 1 ; 5 A").
std::optional<std::uint8_t> LetterKey(unsigned char final) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
  }
  return std::nullopt;
}

// The number of "Esc [ n ~" (xterm, VT220 and rxvt forms).
std::optional<std::uint8_t> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4:
    case 8: return kScanEnd;
    case 5: return kScanPageUp;
    case 6: return kScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<std::uint8_t>(kScanF1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<std::uint8_t>(kScanF1 + 5 + number - 17);
    case 23: return kScanF11;
    case 24: return kScanF12;
  }
  return std::nullopt;
}

// `s` starts with "Esc [". Sequences of keys we do not know are swallowed
// whole, so their bytes never arrive as typed characters.
Step ParseCsi(std::string_view s) {
  if (s.size() < 3) return Incomplete();
  if (s[2] == '[') {  // the Linux console's F1-F5: "Esc [ [ A" .. "Esc [ [ E"
    if (s.size() < 4) return Incomplete();
    const bool function = s[3] >= 'A' && s[3] <= 'E';
    return ScanOrNothing(function ? std::optional<std::uint8_t>(kScanF1 + (s[3] - 'A')) : std::nullopt, 4);
  }
  int number = 0;
  bool firstParameter = true;
  for (std::size_t i = 2; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x40 && b <= 0x7E) {
      return ScanOrNothing(b == '~' ? TildeKey(number) : LetterKey(b), i + 1);
    }
    if (b >= '0' && b <= '9') {
      if (firstParameter && number < 1000) number = number * 10 + (b - '0');
    } else if (b == ';') {
      firstParameter = false;
    } else if (b < 0x20 || b > 0x3F) {
      return LoneEsc();  // no sequence after all: the Esc key, then these bytes
    }
  }
  return Incomplete();
}

Step ParseSs3(std::string_view s) {
  if (s.size() < 3) return Incomplete();
  return ScanOrNothing(LetterKey(static_cast<unsigned char>(s[2])), 3);
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  return 1;
}

bool CutOffUtf8(std::string_view s) {
  if (s.size() >= Utf8Length(static_cast<unsigned char>(s[0]))) return false;
  for (std::size_t k = 1; k < s.size(); ++k) {
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
  }
  return true;
}

Step ParseUtf8(std::string_view s) {
  if (CutOffUtf8(s)) return Incomplete();
  const Utf8Step decoded = DecodeUtf8(s);
  const auto cp437 = decoded.codePoint ? TypedCharacterToCp437(*decoded.codePoint) : std::nullopt;
  if (!cp437) return {Step::Kind::Refused, {}, decoded.used};
  return Key(InputEvent::Char(*cp437), decoded.used);
}

Step ParseOne(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) {
    if (s.size() == 1) return Incomplete();
    if (s[1] == '[') return ParseCsi(s);
    if (s[1] == 'O') return ParseSs3(s);
    return LoneEsc();  // Alt+key arrives as Esc and the key
  }
  if (b == '\r' || b == '\n') return Key(InputEvent::Char(kEnter), 1);
  if (b == 0x7F || b == 0x08) return Key(InputEvent::Char(kBackspace), 1);
  if (b == 0) return Nothing(1);
  // Tab, Ctrl+C and the other control keys, and ASCII, as typed.
  if (b < 0x80) return Key(InputEvent::Char(b), 1);
  return ParseUtf8(s);
}

// Parses what it can and returns the cut-off sequence at the end, if any.
// An expired cut-off sequence is settled instead: an Esc alone, a UTF-8
// fragment refused.
std::string_view ParseAll(std::string_view s, bool expired, TerminalInputParser::Keys& keys) {
  while (!s.empty()) {
    Step step = ParseOne(s);
    if (step.kind == Step::Kind::Incomplete) {
      if (!expired) return s;
      step = static_cast<unsigned char>(s[0]) == kEsc ? LoneEsc() : Step{Step::Kind::Refused, {}, s.size()};
    }
    if (step.kind == Step::Kind::Key) keys.events.push_back(step.event);
    if (step.kind == Step::Kind::Refused) ++keys.refused;
    s.remove_prefix(step.used);
  }
  return {};
}

}  // namespace

TerminalInputParser::Keys TerminalInputParser::Feed(std::string_view bytes, double now) {
  Keys keys;
  if (!pending_.empty() && now - pendingSince_ >= kSequenceWait) {
    ParseAll(pending_, true, keys);
    pending_.clear();
  }
  const bool continuing = !pending_.empty();
  const std::string buffer = pending_ + std::string(bytes);
  const std::string_view tail = ParseAll(buffer, false, keys);
  // A sequence still cut off keeps the moment its first byte came.
  if (!(continuing && tail.data() == buffer.data())) pendingSince_ = now;
  pending_ = std::string(tail);
  return keys;
}

std::optional<double> TerminalInputParser::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return pendingSince_ + kSequenceWait;
}

}  // namespace rundomat
