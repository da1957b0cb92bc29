#pragma once
// A report as a sequence of blocks that both its PDF and its HTML form lay
// out in their own way: headings, paragraphs, tables and race charts. Texts
// are UTF-8 and already German.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "auswertung/chart/chart_data.hpp"

namespace rundomat::auswertung {

struct ReportHeading {
  int level = 1;  // 1: the report's title, 2: a section, 3: a part of one
  std::string text;
};

struct ReportParagraph {
  std::string text;
  bool small = false;  // a legend or a note under a table
};

struct ReportCell {
  std::string text;
  bool strong = false;  // the best lap, the winner
};

struct ReportTable {
  std::vector<std::string> headings;
  std::vector<bool> right;  // per column: numbers align right
  std::vector<std::vector<ReportCell>> rows;
};

// Under the race's heading: the chart has no title of its own.
struct ReportChart {
  chart::RaceChartData data;
};

// A section that begins on a new page when printed.
struct ReportPageBreak {};

using ReportBlock = std::variant<ReportHeading, ReportParagraph, ReportTable, ReportChart, ReportPageBreak>;

struct ReportDocument {
  std::string title;   // also in the footer of every page
  std::string footer;  // beside the title: the date
  std::vector<ReportBlock> blocks;
};

}  // namespace rundomat::auswertung
