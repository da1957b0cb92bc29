/*
 * Lays the report's blocks out on A4 pages from top to bottom and draws them through PdfPages.
 * WritePdfReport runs a Layouter twice: a dry run to count the pages, then the real one, whose
 * footers can say "Seite 2 von 7". The Layouter keeps the current page and the height y_ reached
 * on it; each Place measures its block, asks Need for room, draws and moves y_ on. The two runs
 * must break pages alike, so nothing that decides a position may depend on totalPages_.
 */
#include "auswertung/bericht/pdf_report.hpp"

#include <algorithm>
#include <numeric>

#include "auswertung/bericht/pdf_pages.hpp"
#include "auswertung/chart/chart_render.hpp"

namespace rundomat::auswertung {
namespace {

constexpr double kMarginSide = 56.7;  // 20 mm
constexpr double kMarginTop = 40;
constexpr double kMarginBottom = 54;
// Passed on as the top of the footer text, 809.9 points down. The content ends at 787.9 and the
// footer's line lies at 803.9, so they do not touch.
constexpr double kFooterBaseline = kA4Long - 32;
// 595.276 less twice 56.7 leaves 481.876 points.
constexpr double kContentWidth = kA4Short - 2 * kMarginSide;
constexpr double kChartHeight = 240;
constexpr double kCellPadding = 3.5;
constexpr double kKeepWithHeading = 90;  // a heading this near the bottom moves to the next page

constexpr TextStyle kBody{10, false, 0.07};
constexpr TextStyle kSmall{8.5, false, 0.3};
constexpr TextStyle kCell{8.5, false, 0.07};
constexpr TextStyle kCellStrong{8.5, true, 0.0};
constexpr TextStyle kFooter{8, false, 0.35};

// Every level other than 1 and 2 gets the smallest heading.
TextStyle HeadingStyle(int level) {
  switch (level) {
    case 1: return {22, true, 0.0};
    case 2: return {15, true, 0.0};
    default: return {11.5, true, 0.0};
  }
}

// One pass over a document. It borrows the pages and the document, which must outlive it, and Run
// is meant to be called once, as page_ is not set back.
class Layouter {
 public:
  // `totalPages` 0: a dry run that counts the pages, the charts only given their room.
  Layouter(PdfPages& pages, const ReportDocument& doc, int totalPages)
      : pages_(pages), doc_(doc), totalPages_(totalPages) {}

  int Run() {
    y_ = kMarginTop;
    for (const ReportBlock& block : doc_.blocks) std::visit([this](const auto& b) { Place(b); }, block);
    // NewPage draws the footer of each page it leaves; the last page is never left, so its footer
    // is drawn here.
    Footer();
    return page_;
  }

 private:
  PdfPages& pages_;
  const ReportDocument& doc_;
  int totalPages_;
  int page_ = 1;
  double y_ = 0;
  // True until a block is placed on the page. It suppresses the space above a heading and page
  // breaks that would leave an empty page.
  bool pageEmpty_ = true;

  double Room() const { return kA4Long - kMarginBottom - y_; }

  void Footer() {
    cairo_t* cr = pages_.Cr();
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, kMarginSide, kFooterBaseline - 6);
    cairo_line_to(cr, kA4Short - kMarginSide, kFooterBaseline - 6);
    cairo_stroke(cr);
    const std::string left = doc_.footer.empty() ? doc_.title : doc_.title + " · " + doc_.footer;
    // Wraps at 70 % of the width, 337 points, which leaves the rest to the page number on the
    // right.
    pages_.Text(left, kFooter, kMarginSide, kFooterBaseline, kContentWidth * 0.7);
    const std::string right = "Seite " + std::to_string(page_) +
                              (totalPages_ > 0 ? " von " + std::to_string(totalPages_) : "");
    PangoLayout* layout = pages_.Layout(right, kFooter);
    pages_.Draw(layout, kA4Short - kMarginSide - PdfPages::Width(layout), kFooterBaseline, kFooter.grey);
  }

  void NewPage() {
    // The footer has to be drawn before NextPage, which closes the page, and before page_ is
    // raised.
    Footer();
    pages_.NextPage();
    ++page_;
    y_ = kMarginTop;
    pageEmpty_ = true;
  }

  void Need(double height) {
    // A block taller than a whole page is placed on an empty page as it is; without the second
    // test it would leave a blank page behind and fit no better.
    if (height > Room() && !pageEmpty_) NewPage();
  }

  void Place(const ReportHeading& h) {
    const TextStyle style = HeadingStyle(h.level);
    const double before = pageEmpty_ ? 0 : h.level == 1 ? 10 : h.level == 2 ? 16 : 10;
    // Measured before a page break, whose footer takes the one layout.
    const double height = PdfPages::Height(pages_.Layout(h.text, style, kContentWidth));
    // The reserve keeps a heading from standing alone at the foot: one of level 2 and 20 points
    // height needs 16 + 20 + 90 = 126 points.
    Need(before + height + kKeepWithHeading);
    // Asked again, since Need may have begun a new page, where the space above is dropped.
    if (!pageEmpty_) y_ += before;
    // Laid out a second time, because a footer drawn by Need would have left its own text in the
    // shared layout.
    pages_.Draw(pages_.Layout(h.text, style, kContentWidth), kMarginSide, y_, style.grey);
    y_ += height + (h.level == 1 ? 8 : 5);
    if (h.level <= 2) {
      cairo_t* cr = pages_.Cr();
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      cairo_set_line_width(cr, h.level == 1 ? 1.2 : 0.6);
      cairo_move_to(cr, kMarginSide, y_ - 2);
      cairo_line_to(cr, kA4Short - kMarginSide, y_ - 2);
      cairo_stroke(cr);
      y_ += 4;
    }
    pageEmpty_ = false;
  }

  void Place(const ReportParagraph& p) {
    const TextStyle& style = p.small ? kSmall : kBody;
    const double height = PdfPages::Height(pages_.Layout(p.text, style, kContentWidth));
    Need(height);
    // Laid out again for the same reason as a heading: Need may have drawn a footer.
    pages_.Draw(pages_.Layout(p.text, style, kContentWidth), kMarginSide, y_, style.grey);
    y_ += height + 5;
    pageEmpty_ = false;
  }

  void Place(const ReportChart& c) {
    Need(kChartHeight + 6);
    cairo_t* cr = pages_.Cr();
    cairo_save(cr);
    // The chart draws from its own origin; the save and restore around it keep its shift and
    // settings from reaching later blocks.
    cairo_translate(cr, kMarginSide, y_);
    if (totalPages_ > 0) {
      chart::DrawRaceChart(cr, c.data, {static_cast<int>(kContentWidth), static_cast<int>(kChartHeight)},
                           chart::kPaperStyle);
    }
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_set_line_width(cr, 0.5);
    // The same cut to whole points as the size given to the chart, 481 wide, so the frame fits it.
    cairo_rectangle(cr, kMarginSide, y_, static_cast<int>(kContentWidth), kChartHeight);
    cairo_stroke(cr);
    y_ += kChartHeight + 8;
    pageEmpty_ = false;
  }

  void Place(const ReportPageBreak&) {
    // A break at the top of an empty page does nothing, so two in a row leave no blank page.
    if (!pageEmpty_) NewPage();
  }

  // Column widths: each its widest cell; when together wider than the page,
  // the text columns give up room and their cells end in "…".
  std::vector<double> Widths(const ReportTable& t) {
    std::vector<double> widths(t.headings.size(), 0);
    // A heading may take two lines: its widest word is what it needs.
    for (std::size_t c = 0; c < t.headings.size(); ++c) {
      std::size_t from = 0;
      const std::string& h = t.headings[c];
      // `<=` lets an empty heading pass once with an empty word. After the last word, `space` is
      // the length and `from` goes one beyond it, which ends the loop.
      while (from <= h.size()) {
        const std::size_t space = std::min(h.find(' ', from), h.size());
        widths[c] = std::max(widths[c], PdfPages::Width(pages_.Layout(h.substr(from, space - from), kCellStrong)));
        from = space + 1;
      }
    }
    for (const auto& row : t.rows) {
      for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
        widths[c] = std::max(widths[c],
                             PdfPages::Width(pages_.Layout(row[c].text, row[c].strong ? kCellStrong : kCell)));
      }
    }
    for (double& w : widths) w += 2 * kCellPadding;
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (total <= kContentWidth) return widths;
    // The widest text columns are cut to one width, as far as it takes.
    double numbers = 0;
    std::vector<double> text;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      if (t.right[c])
        numbers += widths[c];
      else
        text.push_back(widths[c]);
    }
    // Columns aligned right keep their full width, as a number cut short would mislead; the others
    // share what is left.
    const double room = kContentWidth - numbers;
    std::sort(text.begin(), text.end());
    double cap = 0, narrower = 0;
    // Goes from the narrowest column up, sharing the room left among those not yet passed. With
    // 200 points for columns of 40, 90 and 150, the first cap is 66.7, so 40 keeps its width; then
    // (200 - 40) / 2 = 80 is below 90 and ends the search. The columns become 40, 80 and 80.
    for (std::size_t i = 0; i < text.size(); ++i) {
      const double wider = static_cast<double>(text.size() - i);
      cap = (room - narrower) / wider;
      if (cap <= text[i]) break;
      narrower += text[i];
    }
    // Below 14 points a text column would show next to nothing, and without text columns the cap
    // stays 0. All columns then shrink by one factor, numbers included.
    if (cap < 4 * kCellPadding) {
      for (double& w : widths) w *= kContentWidth / total;
      return widths;
    }
    for (std::size_t c = 0; c < widths.size(); ++c) {
      if (!t.right[c]) widths[c] = std::min(widths[c], cap);
    }
    return widths;
  }

  void Row(const ReportTable& t, const std::vector<ReportCell>& cells, const std::vector<double>& widths, double height,
           bool header, bool shaded) {
    cairo_t* cr = pages_.Cr();
    const double width = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (shaded) {
      cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
      cairo_rectangle(cr, kMarginSide, y_, width, height);
      cairo_fill(cr);
    }
    double x = kMarginSide;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      // A row shorter than the headings is filled up with empty cells, so later columns keep their
      // places.
      const ReportCell cell = c < cells.size() ? cells[c] : ReportCell{};
      const TextStyle& style = header || cell.strong ? kCellStrong : kCell;
      // Header cells wrap onto further lines, for which the caller has measured the height; body
      // cells stay on one line and are cut.
      PangoLayout* layout = pages_.Layout(cell.text, style, widths[c] - 2 * kCellPadding, !header);
      pango_layout_set_alignment(layout, t.right[c] ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
      pages_.Draw(layout, x + kCellPadding, y_ + 1, style.grey);
      // Put back, because Layout leaves the alignment alone and the next wrapped text would
      // otherwise come out aligned right.
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      x += widths[c];
    }
    if (header) {
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      cairo_set_line_width(cr, 0.8);
      cairo_move_to(cr, kMarginSide, y_ + height);
      cairo_line_to(cr, kMarginSide + width, y_ + height);
      cairo_stroke(cr);
    }
    y_ += height;
  }

  void Place(const ReportTable& t) {
    const std::vector<double> widths = Widths(t);
    // A capital with dots and a letter with a descender, in bold, stand for the height of one
    // line. Every body row takes this height, since its cells do not wrap.
    const double rowHeight = PdfPages::Height(pages_.Layout("Äg", kCellStrong)) + 2;
    std::vector<ReportCell> heading;
    double headingHeight = rowHeight;
    for (std::size_t c = 0; c < t.headings.size(); ++c) {
      heading.push_back({t.headings[c], true});
      headingHeight = std::max(
          headingHeight, PdfPages::Height(pages_.Layout(t.headings[c], kCellStrong, widths[c] - 2 * kCellPadding)) + 2);
    }
    // A short table stays whole on one page; a long one repeats its header.
    const double whole = rowHeight * static_cast<double>(t.rows.size()) + headingHeight;
    // A page holds 841.89 - 40 - 54 = 747.89 points. A table up to that height moves to a new page
    // as a whole; a longer one starts here if four row heights are left.
    Need(whole <= kA4Long - kMarginTop - kMarginBottom ? whole : 4 * rowHeight);
    Row(t, heading, widths, headingHeight, true, false);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      if (rowHeight > Room()) {
        NewPage();
        Row(t, heading, widths, headingHeight, true, false);
      }
      // Shading goes by the row's place in the table, so the stripes carry on across a page break.
      Row(t, t.rows[r], widths, rowHeight, false, r % 2 == 1);
    }
    y_ += 8;
    pageEmpty_ = false;
  }
};

}  // namespace

void WritePdfReport(const ReportDocument& document, const std::filesystem::path& path) {
  int pages = 0;
  {
    // The inner block ends the dry run's PdfPages before the real one is made: its destructor
    // releases the font map and fontconfig for the whole process.
    PdfPages dry({}, kA4Short, kA4Long, document.title);
    pages = Layouter(dry, document, 0).Run();
    dry.Finish();
  }
  PdfPages pdf(path, kA4Short, kA4Long, document.title);
  Layouter(pdf, document, pages).Run();
  pdf.Finish();
}

}  // namespace rundomat::auswertung
