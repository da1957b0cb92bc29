#pragma once
// How the companion writes numbers, in one place for the commands, the charts
// and the live board: fixed decimals, the decimal comma, the log's three
// decimals and whole lap counts.

#include <cstdint>
#include <optional>
#include <string>

namespace rundomat::auswertung {

// Fixed-point text of any double with `decimals` places, "12.340"; with
// `decimalComma` "12,340".
std::string DecimalText(double value, int decimals, bool decimalComma = false);

// A number as a German reader reads it on a chart: decimal comma, and no
// minus before a value that shows as zero ("-0,001" with 2 decimals is "0,00").
std::string GermanNumber(double value, int decimals);

// A time to the log's three decimals: a mean or a sum of laps would carry the
// binary fractions of the division or addition. Values too large for a
// thousandth to matter are kept as they are.
double Thousandths(double seconds);

// A lap count as a whole number where it is one that a double holds exactly
// (the log may hold it in exponent form, rounded).
std::optional<std::int64_t> WholeCount(double laps);

}  // namespace rundomat::auswertung
