/*
 * Writes numbers into patterns of # fields. A pattern is first split into its fields, then each
 * value is turned into decimal digits, rounded as text to the field's decimals and set
 * right-aligned between the literal pieces. A value too large for its field is marked with % and
 * written wider, or in exponent form when far too large.
 */
#include "console/field_pattern.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

namespace rundomat {
namespace {

constexpr int kMaxFieldWidth = 24;
constexpr int kSignificantDigits = 16;
// Beyond this many missing places the number is written in exponent form.
constexpr int kMaxPlainExcess = 4;

struct Field {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the field
  int integerPlaces = 0;
  int decimals = 0;
  bool point = false;
  int width() const { return static_cast<int>(end - begin); }
};

std::optional<Field> FieldAt(std::string_view pattern, std::size_t pos) {
  if (pos >= pattern.size() || pattern[pos] != '#') return std::nullopt;
  Field f;
  f.begin = pos;
  while (pos < pattern.size() && pattern[pos] == '#') ++pos, ++f.integerPlaces;
  // A point belongs to the field only with a # after it: in "##." it stays literal text.
  if (pos + 1 < pattern.size() && pattern[pos] == '.' && pattern[pos + 1] == '#') {
    f.point = true;
    ++pos;
    while (pos < pattern.size() && pattern[pos] == '#') ++pos, ++f.decimals;
  }
  f.end = pos;
  return f;
}

// The magnitude of a finite value as its 16 significant decimal digits and
// the number of digits before the point (may be zero or negative).
struct Decimal {
  std::string digits;
  int pointAt = 0;
};

Decimal ExactDigits(float value) {
  const double magnitude = std::fabs(static_cast<double>(value));
  // Zero gets a digit before the point, as 0.0 has, since it has no leading digit to count from.
  if (magnitude == 0) return {std::string(kSignificantDigits, '0'), 1};
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", kSignificantDigits - 1, magnitude);
  Decimal d;
  d.digits.push_back(text[0]);
  // Skips the first digit and the point. The search for 'e' needs a finite value, which
  // RenderField makes sure of.
  const char* p = text + 2;
  while (*p != 'e') d.digits.push_back(*p++);
  // 12.5 prints as 1.25…e+01, so two digits stand before the point.
  d.pointAt = std::atoi(p + 1) + 1;
  return d;
}

// Adds one to a decimal digit string; a carry past the front adds a digit.
void Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The first `keep` digits (padded with zeros), rounded half up on the next.
std::string RoundedDigits(const Decimal& d, int keep) {
  // Even the first digit lies beyond the place after the last one kept, so the value rounds to
  // nothing.
  if (keep < 0) return "";
  std::string kept;
  for (int i = 0; i < keep; ++i) kept.push_back(i < kSignificantDigits ? d.digits[i] : '0');
  // With keep 0 this can still give "1": 0.006 at two decimals becomes 0.01. A carry makes the
  // result one digit longer than asked, which both callers allow for.
  if (keep < kSignificantDigits && d.digits[keep] >= '5') Increment(kept);
  return kept;
}

std::string Digits(const std::string& integerPart, const std::string& fraction, bool point) {
  std::string out = integerPart;
  if (point) out += '.' + fraction;
  return out;
}

std::string ExponentForm(const Decimal& d, bool negative, int integerPlaces, int decimals, bool point) {
  // One integer place is set aside for the sign, but at least one digit stays.
  const int significant = std::max(integerPlaces - 1 + decimals, 1);
  std::string mantissa = RoundedDigits(d, significant);
  int pointAt = d.pointAt;
  // 9.6 million to one digit rounds to "10"; dropping the zero and moving the point gives 1E+07.
  if (static_cast<int>(mantissa.size()) > significant) {
    mantissa.pop_back();
    ++pointAt;
  }
  const int before = std::max(integerPlaces - 1, significant - decimals);
  const int exponent = pointAt - before;
  std::string out(1, negative ? '-' : ' ');
  out += Digits(mantissa.substr(0, before), mantissa.substr(before), point);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + tail;
}

std::string NonFinite(float value) {
  if (std::isnan(value)) return "%NAN";
  return value < 0 ? "%-INF" : "%INF";
}

}  // namespace

std::string RenderField(float value, int integerPlaces, int decimals, bool point) {
  if (!std::isfinite(value)) return NonFinite(value);
  const bool negative = value < 0;
  const Decimal exact = ExactDigits(value);
  std::string scaled = RoundedDigits(exact, exact.pointAt + decimals);
  // 0.05 at two decimals arrives as "5" and must become "05" before the split.
  if (static_cast<int>(scaled.size()) < decimals) scaled.insert(0, decimals - scaled.size(), '0');
  std::string integerPart = scaled.substr(0, scaled.size() - decimals);
  const std::string fraction = scaled.substr(scaled.size() - decimals);
  // A value below one loses all its integer digits here, so n is 0.
  integerPart.erase(0, integerPart.find_first_not_of('0'));
  const int n = static_cast<int>(integerPart.size());
  const int needed = n + (negative ? 1 : 0);

  std::string out;
  if (needed <= integerPlaces) {
    int blanks = integerPlaces - needed;
    // The zero before the point is written only where a place is left: -0.5 gives "-0.5" in "##.#"
    // but "-.5" in "#.#".
    if (n == 0 && needed < integerPlaces) {
      --blanks;
      integerPart.assign(1, '0');
    }
    out.append(static_cast<std::size_t>(blanks), ' ');
  } else if (needed - integerPlaces <= kMaxPlainExcess) {
    out.push_back('%');
  } else {
    out.push_back('%');
    out.append(ExponentForm(exact, negative, integerPlaces, decimals, point));
    return out;
  }
  if (negative) out.push_back('-');
  out.append(Digits(integerPart, fraction, point));
  return out;
}

std::optional<std::string> RenderPattern(std::string_view pattern, std::span<const float> values) {
  std::vector<Field> fields;
  for (std::size_t pos = 0; pos < pattern.size();) {
    if (auto f = FieldAt(pattern, pos)) {
      // All fields are checked before any value is written, so a bad pattern gives no partial
      // text.
      if (f->width() > kMaxFieldWidth) return std::nullopt;
      fields.push_back(*f);
      pos = f->end;
    } else {
      ++pos;
    }
  }
  if (fields.empty()) return std::nullopt;

  // Literal text up to each field, the value in it; with more values than
  // fields the pattern starts again from its beginning.
  std::string out;
  std::size_t literalFrom = 0;
  std::size_t next = 0;
  for (float value : values) {
    if (next == fields.size()) {
      out.append(pattern.substr(literalFrom));
      literalFrom = 0;
      next = 0;
    }
    const Field& f = fields[next++];
    out.append(pattern.substr(literalFrom, f.begin - literalFrom));
    out += RenderField(value, f.integerPlaces, f.decimals, f.point);
    literalFrom = f.end;
  }
  // Text after the last value runs only to the next unused field: "## m ##" with 1, 2, 3 ends in "
  // 3 m ".
  const std::size_t literalTo = next < fields.size() ? fields[next].begin : pattern.size();
  out.append(pattern.substr(literalFrom, literalTo - literalFrom));
  return out;
}

}  // namespace rundomat
