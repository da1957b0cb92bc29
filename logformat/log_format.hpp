#pragma once
// The lines of a lap log (f1.rnd, f2.rnd) as the race programs write them and
// the companion reads them back: CP437 bytes, each line ended by CR LF. A run
// of "#" in a line is a number field, its places before and after the point;
// the value is rounded into it right-aligned, or written in full behind "%"
// when it is too wide (the line then grows).
//
// The end-to-end harness reads its strings from this file: each stays on one
// line as `inline constexpr std::string_view kName = "..."_cp;`.

#include <cstddef>
#include <string_view>

#include "platform/cp437.hpp"

namespace rundomat::logformat {

// The title: the start, the name as typed, the tail.
inline constexpr std::string_view kTitleStart = "┌─Rundomatika⌐─"_cp;
inline constexpr std::string_view kTitleEnd = "─────────┐"_cp;

// The date line: the start, the date "MM-DD-YYYY", the gap, the time
// "HH:MM:SS" (both as the console gives them), the end.
inline constexpr std::string_view kDateStart = "│Vom: "_cp;
inline constexpr std::string_view kDateTimeGap = " "_cp;
inline constexpr std::string_view kDateEnd = "      │"_cp;
inline constexpr std::size_t kDateSize = 10;
inline constexpr std::size_t kTimeSize = 8;
inline constexpr std::size_t kDateLineSize = kDateStart.size() + kDateSize + kDateTimeGap.size() + kTimeSize +
                                             kDateEnd.size();

inline constexpr std::string_view kHeadings = "│Runde  Rundenzeit Zwischenzeit│"_cp;
// Below the headings and again above the summary.
inline constexpr std::string_view kRule = "├──────────────────────────────┤"_cp;

// A lap row: lapsDriven, lastLap and splitTime of the lane.
inline constexpr std::string_view kLapRow = "│###    ######.###   ######.###│"_cp;

// The summary: the best and the mean lap, then the bottom.
inline constexpr std::string_view kBestLine = "│beste Rundenzeit: ###.###     │"_cp;
inline constexpr std::string_view kMeanLine = "│mittlere Rundenzeit: ###.###  │"_cp;
inline constexpr std::string_view kBottom = "└──────────────────────────────┘"_cp;

}  // namespace rundomat::logformat
