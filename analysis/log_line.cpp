#include "analysis/log_line.hpp"

#include <array>
#include <charconv>
#include <limits>

#include "logformat/log_format.hpp"

namespace rundomat::analysis {
namespace {

// A plain comparison, so no locale plays a part and bytes above 127 need no cast, as they would
// for std::isdigit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Filled by MatchPattern from a run of '#': "###.##" gives 3 integer places, 2 decimals, a point,
// and so a Width of 6.
struct FieldShape {
  std::size_t integerPlaces = 0;
  std::size_t decimals = 0;
  bool point = false;
  std::size_t Width() const { return integerPlaces + decimals + (point ? 1 : 0); }
};

// Reads `[-]digits[.decimals]` at the start of `text`; the decimals must be
// exactly as many as the field has. Returns the characters used, or 0.
std::size_t ReadPlainNumber(std::string_view text, const FieldShape& shape, bool allowSign) {
  std::size_t i = 0;
  if (allowSign && i < text.size() && text[i] == '-') ++i;
  const std::size_t digitsFrom = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  // At least one digit must stand before the point: ".50" and a lone "-" give 0.
  if (i == digitsFrom) return 0;
  if (shape.point) {
    if (i >= text.size() || text[i] != '.') return 0;
    ++i;
    // Stops after the field's decimals without looking at what follows: with two decimals "1.234"
    // gives 4, so the caller has to compare the result with the length it expects.
    for (std::size_t k = 0; k < shape.decimals; ++k, ++i) {
      if (i >= text.size() || !IsDigit(text[i])) return 0;
    }
  }
  return i;
}

std::optional<double> ToDouble(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number beyond the range of a double sets `error`; characters left over mean that the text
  // was not a number as a whole.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A field rendered right-aligned in exactly its width: blanks, then a number
// whose integer part is a single 0 when it is below 1.
std::optional<LogNumber> ReadFittingField(std::string_view text, const FieldShape& shape) {
  // Blanks may stand only in front: "  1.50" is read, but "1.50  " is not, because ReadPlainNumber
  // then stops short of the end.
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view number = text.substr(start);
  if (ReadPlainNumber(number, shape, true) != number.size()) return std::nullopt;
  const auto value = ToDouble(number);
  if (!value) return std::nullopt;
  return LogNumber{*value, false, false};
}

// After the "%": the number in full, the exponent form (a sign place holding
// "-" or a blank, digits, "E", the exponent's sign and digits), or what the
// race program writes for a value that is no number.
std::optional<LogNumber> ReadOverflowField(std::string_view text, std::size_t& used, const FieldShape& shape) {
  for (const auto& [word, value] : {std::pair{std::string_view("NAN"), std::numeric_limits<double>::quiet_NaN()},
                                    std::pair{std::string_view("-INF"), -std::numeric_limits<double>::infinity()},
                                    std::pair{std::string_view("INF"), std::numeric_limits<double>::infinity()}}) {
    // An overflowing field has no fixed width, so `used` has to tell MatchPattern how far to move
    // on in the line.
    if (text.starts_with(word)) {
      used = word.size();
      return LogNumber{value, true, false};
    }
  }
  // The blank fills the sign place, so a "-" behind it is not accepted.
  const bool blankSign = !text.empty() && text[0] == ' ';
  const std::string_view unsignedText = blankSign ? text.substr(1) : text;
  const std::size_t mantissa = ReadPlainNumber(unsignedText, shape, !blankSign);
  if (mantissa == 0) return std::nullopt;
  std::size_t i = mantissa;
  // An "E" counts only with a sign behind it. Otherwise the number ends before it, and
  // MatchPattern compares the "E" with the pattern's own text.
  const bool exponent = i + 1 < unsignedText.size() && unsignedText[i] == 'E' &&
                        (unsignedText[i + 1] == '+' || unsignedText[i + 1] == '-');
  if (exponent) {
    i += 2;
    const std::size_t digitsFrom = i;
    while (i < unsignedText.size() && IsDigit(unsignedText[i])) ++i;
    if (i == digitsFrom) return std::nullopt;
  } else if (blankSign) {
    // The blank belongs to the exponent form alone: with two decimals " 1.50E+10" is read, " 1.50"
    // is not.
    return std::nullopt;
  }
  const auto value = ToDouble(unsignedText.substr(0, i));
  if (!value) return std::nullopt;
  // `i` counts from behind the blank, so the blank is added again here.
  used = i + (blankSign ? 1 : 0);
  return LogNumber{*value, true, exponent};
}

// Matches a line against a field pattern of the race program, reading each
// field's value; an overflowing field makes the line longer than the pattern.
template <std::size_t N>
bool MatchPattern(std::string_view pattern, std::string_view line, std::array<LogNumber, N>& values) {
  std::size_t p = 0;
  std::size_t l = 0;
  std::size_t field = 0;
  while (p < pattern.size()) {
    if (pattern[p] != '#') {
      if (l >= line.size() || line[l] != pattern[p]) return false;
      ++p, ++l;
      continue;
    }
    FieldShape shape;
    while (p < pattern.size() && pattern[p] == '#') ++p, ++shape.integerPlaces;
    // A point belongs to the field only when another '#' follows; otherwise it is ordinary text
    // that the line must repeat.
    if (p + 1 < pattern.size() && pattern[p] == '.' && pattern[p + 1] == '#') {
      shape.point = true;
      ++p;
      while (p < pattern.size() && pattern[p] == '#') ++p, ++shape.decimals;
    }
    // A pattern with more fields than the caller's array is no match, which keeps the write below
    // inside `values`.
    if (field >= N) return false;
    const std::string_view rest = line.substr(l);
    std::optional<LogNumber> value;
    if (!rest.empty() && rest[0] == '%') {
      std::size_t used = 0;
      value = ReadOverflowField(rest.substr(1), used, shape);
      // The 1 is the "%". In a "###.##" field "%1234.50" has 7 characters used, so `l` moves on by
      // 8, two more than the field's width.
      l += 1 + used;
    } else if (rest.size() >= shape.Width()) {
      value = ReadFittingField(rest.substr(0, shape.Width()), shape);
      l += shape.Width();
    }
    // Also reached when the line is too short to hold the field.
    if (!value) return false;
    values[field++] = *value;
  }
  // Both must come out even: text left over in the line, or fewer fields than N, is no match.
  return l == line.size() && field == N;
}

std::optional<std::string_view> TitleName(std::string_view line) {
  using logformat::kTitleEnd, logformat::kTitleStart;
  // A shorter line could pass both tests below with start and end overlapping, and the subtraction
  // would then wrap around.
  if (line.size() < kTitleStart.size() + kTitleEnd.size()) return std::nullopt;
  if (!line.starts_with(kTitleStart) || !line.ends_with(kTitleEnd)) return std::nullopt;
  return line.substr(kTitleStart.size(), line.size() - kTitleStart.size() - kTitleEnd.size());
}

std::optional<LocalDateTime> DateLine(std::string_view line) {
  using logformat::kDateEnd, logformat::kDateSize, logformat::kDateStart, logformat::kDateTimeGap, logformat::kTimeSize;
  if (line.size() != logformat::kDateLineSize || !line.starts_with(kDateStart) || !line.ends_with(kDateEnd)) {
    return std::nullopt;
  }
  // The date and the time are cut out by their fixed sizes, and ParseLogDateTime decides whether
  // they make a real set-up time.
  const std::string_view fields = line.substr(kDateStart.size(), kDateSize + kDateTimeGap.size() + kTimeSize);
  if (fields.substr(kDateSize, kDateTimeGap.size()) != kDateTimeGap) return std::nullopt;
  return ParseLogDateTime(fields.substr(0, kDateSize), fields.substr(kDateSize + kDateTimeGap.size(), kTimeSize));
}

}  // namespace

LogLine ClassifyLine(std::string_view line) {
  LogLine out;
  if (line.empty()) return out;
  // Lap rows are nearly all of a log: they are tried right after the fixed lines.
  if (line == logformat::kRule) {
    out.kind = LineKind::kRule;
  } else if (line == logformat::kHeadings) {
    out.kind = LineKind::kHeadings;
  } else if (line == logformat::kBottom) {
    out.kind = LineKind::kBottom;
  } else if (std::array<LogNumber, 3> row; MatchPattern(logformat::kLapRow, line, row)) {
    out.kind = LineKind::kLapRow;
    out.row = {row[0], row[1], row[2]};
  } else if (const auto name = TitleName(line)) {
    out.kind = LineKind::kTitle;
    out.name = *name;
  } else if (const auto setUp = DateLine(line)) {
    out.kind = LineKind::kDate;
    out.setUp = *setUp;
  } else if (std::array<LogNumber, 1> best; MatchPattern(logformat::kBestLine, line, best)) {
    out.kind = LineKind::kBest;
    out.value = best[0];
  } else if (std::array<LogNumber, 1> mean; MatchPattern(logformat::kMeanLine, line, mean)) {
    out.kind = LineKind::kMean;
    out.value = mean[0];
  }
  return out;
}

}  // namespace rundomat::analysis
