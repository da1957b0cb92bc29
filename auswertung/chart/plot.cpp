/*
 * Draws one chart of line series, over lap numbers or over labelled categories, onto a canvas that
 * is already open. The heading and legend are drawn first and report the height they took; Layout
 * then fits the plot box and both axes into the rest. Grid, tick texts, lines, arrows and marks
 * all place themselves through the same X and Y, so Layout must run before them. Text is measured
 * with the font set last on the shared context, which makes the order of font calls matter too.
 * Long series are thinned before their line is stroked.
 */
#include "auswertung/chart/plot.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "auswertung/number_text.hpp"
#include "auswertung/utf8_text.hpp"

namespace rundomat::auswertung::chart {
namespace {

enum class Align { kLeft, kCentre, kRight };

// In cairo's coordinates y grows downwards, so `top` is the smaller number and the height stays
// positive.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
};

void SetColour(cairo_t* cr, Rgb colour) {
  cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

// Sizes are given for a chart of 1200 × 700 and scaled with the chart, but not below
// what keeps the smallest text readable.
constexpr double kSmallestScale = 0.75;

// Text and lengths at the chart's scale. Font must be called before anything is measured or
// written, since the context keeps one current font. Positions given to Text and Label are already
// scaled; only sizes pass through S. The canvas and the style are held by reference and must
// outlive the painter.
class Painter {
 public:
  // The tighter side sets the scale: 2400 × 1050 gives min(2.0, 1.5) = 1.5, while 600 × 700 gives
  // 0.5, which is raised to 0.75.
  Painter(ChartCanvas& canvas, ChartSize size, const ChartStyle& style)
      : canvas_(canvas),
        cr_(canvas.Context()),
        style_(style),
        scale_(std::max(kSmallestScale, std::min(size.width / 1200.0, size.height / 700.0))) {}

  cairo_t* Cr() const { return cr_; }
  double S(double length) const { return length * scale_; }

  void Font(double size, bool bold = false) const {
    cairo_set_font_face(cr_, bold ? canvas_.Bold() : canvas_.Regular());
    cairo_set_font_size(cr_, S(size));
  }
  // The advance, not the width of the ink, so spaces at the ends count as well.
  double Width(const std::string& text) const {
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    return extents.x_advance;
  }
  // The text, cut at the end with "…" where it is wider than `room`: names may be of
  // any length.
  std::string Fit(const std::string& text, double room) const {
    return ShortenedToFit(text, [&](const std::string& cut) { return Width(cut) <= room; });
  }
  // Cairo places text by its baseline; adding this to a line's top edge gives that baseline.
  double Ascent() const {
    cairo_font_extents_t extents;
    cairo_font_extents(cr_, &extents);
    return extents.ascent;
  }
  double LineHeight() const {
    cairo_font_extents_t extents;
    cairo_font_extents(cr_, &extents);
    return extents.height;
  }
  void Text(const std::string& text, double x, double baseline, Rgb colour, Align align) const {
    SetColour(cr_, colour);
    cairo_move_to(cr_, Left(text, x, align), baseline);
    cairo_show_text(cr_, text.c_str());
  }
  // A text with a halo of the background, so that lines under it do not make it hard to read while
  // they still show between the letters.
  void Label(const std::string& text, double x, double baseline, Rgb colour, Align align) const {
    cairo_move_to(cr_, Left(text, x, align), baseline);
    cairo_text_path(cr_, text.c_str());
    SetColour(cr_, style_.background);
    cairo_set_line_width(cr_, S(4));
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    // The halo is stroked first and the path kept for the fill. The fill then covers the inner
    // half of the stroke, so 2 of its 4 units show around the letters; the other way round the
    // halo would eat into them.
    cairo_stroke_preserve(cr_);
    SetColour(cr_, colour);
    cairo_fill(cr_);
  }

 private:
  // Where the text begins when it is aligned at `x`.
  double Left(const std::string& text, double x, Align align) const {
    // With a width of 40 and `x` at 100, centred text begins at 80 and right-aligned text at 60.
    if (align == Align::kLeft) return x;
    const double width = Width(text);
    return align == Align::kCentre ? x - width / 2 : x - width;
  }

  ChartCanvas& canvas_;
  cairo_t* cr_;
  const ChartStyle& style_;
  double scale_;
};

constexpr double kTitleSize = 28;
constexpr double kDateSize = 17;
constexpr double kLegendSize = 16;
constexpr double kTickSize = 15;
constexpr double kAxisTitleSize = 16;
// The smallest text: at the least scale of 0.75 it is set at 10.5.
constexpr double kNoteSize = 14;
constexpr double kMargin = 22;

std::string ValueText(double value, const std::string& unit) { return GermanNumber(value, 2) + " " + unit; }

// Begins with one line, so an empty label still gives one empty line, and a "\n" at the end adds
// another.
std::vector<std::string> LinesOf(const std::string& label) {
  std::vector<std::string> lines(1);
  for (const char c : label) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// Gaps (NaN) are left out, so the axis is built from real numbers, and an empty result means that
// no series has a value.
std::vector<double> AllValues(const PlotContent& content) {
  std::vector<double> values;
  for (const PlotSeries& series : content.series) {
    for (const PlotPoint& point : series.points) {
      if (!std::isnan(point.y)) {
        values.push_back(point.y);
      }
    }
  }
  return values;
}

// One chart, drawn by a single call of Draw. The box, the value axis and the end of the x axis
// hold mere defaults until Layout sets them. Content and style are held by reference and must
// outlive the object.
class Plot {
 public:
  Plot(ChartCanvas& canvas, const PlotContent& content, ChartSize size, const ChartStyle& style)
      : p_(canvas, size, style), cr_(canvas.Context()), content_(content), size_(size), style_(style) {}

  void Draw() {
    SetColour(cr_, style_.background);
    cairo_paint(cr_);
    const double top = DrawHeading();
    // Without a value an axis would show a scale that nothing set.
    if (AllValues(content_).empty()) {
      p_.Font(kLegendSize);
      p_.Text(content_.emptyText, size_.width / 2.0, (top + size_.height) / 2, style_.text, Align::kCentre);
      return;
    }
    Layout(top);
    DrawGrid();
    DrawAxisTexts();
    // Three passes over all series: lines with their dots, then arrows, then rings and diamonds.
    // In a single pass the second series' line would run over the first one's arrows and marks.
    for (const PlotSeries& series : content_.series) {
      DrawLine(series);
    }
    for (const PlotSeries& series : content_.series) {
      DrawOutliers(series);
    }
    for (const PlotSeries& series : content_.series) {
      DrawMark(series);
      for (const PlotPoint& point : series.joined) DrawDiamond(X(point.x), Y(point.y));
    }
  }

 private:
  Painter p_;
  cairo_t* cr_;
  const PlotContent& content_;
  ChartSize size_;
  const ChartStyle& style_;
  Box box_;
  ValueAxis y_;
  // Laps and races are whole numbers: the axis runs half a step past the first and the
  // last, so no point sits on the frame.
  double xMin_ = 0.5;
  double xMax_ = 1.5;
  int xStep_ = 1;

  // With 10 laps the axis runs from 0.5 to 10.5, so lap 1 lies 5 % of the width from the left edge
  // and lap 10 lies 5 % from the right.
  double X(double x) const { return box_.left + (x - xMin_) / (xMax_ - xMin_) * box_.Width(); }
  // Subtracted from the bottom because y grows downwards. On an axis from 10 to 20, 12.5 lies a
  // quarter of the way up, and 35 is clamped to the top edge, where its arrow stands.
  double Y(double y) const {
    return box_.bottom - (std::clamp(y, y_.min, y_.max) - y_.min) / (y_.max - y_.min) * box_.Height();
  }
  // The labels alone decide the kind of x axis: with them one tick per label, without them stepped
  // lap numbers.
  bool Categorical() const { return !content_.xLabels.empty(); }
  // The most lines in any label, at least 1. Layout reserves the height by this count and
  // DrawAxisTexts places the x title by it, so the two must agree.
  std::size_t TickLines() const {
    std::size_t lines = 1;
    for (const std::string& label : content_.xLabels) lines = std::max(lines, LinesOf(label).size());
    return lines;
  }

  // Title, date and legend; returns where the plot may begin.
  double DrawHeading() {
    // `y` is the top edge of the next line of text, not its baseline.
    double y = p_.S(kMargin);
    const double room = size_.width - 2 * p_.S(kMargin);
    // A chart under a heading of its own, in a report, goes without title and date.
    if (!content_.title.empty()) {
      p_.Font(kTitleSize, true);
      p_.Text(p_.Fit(content_.title, room), p_.S(kMargin), y + p_.Ascent(), style_.text, Align::kLeft);
      y += p_.LineHeight();
    }
    if (!content_.dateText.empty()) {
      p_.Font(kDateSize);
      p_.Text(content_.dateText, p_.S(kMargin), y + p_.Ascent(), style_.axis, Align::kLeft);
      y += p_.LineHeight() + p_.S(8);
    }
    return DrawLegend(y);
  }

  // Sets the entries from left to right, beginning a new row where one does not fit, and returns
  // the height at which the plot may begin.
  double DrawLegend(double top) {
    p_.Font(kLegendSize);
    const double rowHeight = p_.LineHeight() * 1.35;
    const double sample = p_.S(30);
    const double gap = p_.S(28);
    double x = p_.S(kMargin);
    double y = top;
    // Returns the left edge for an entry and moves `x` past it. At scale 1 and a width of 1200 the
    // row ends at 1178, so an entry 300 wide at 900 wraps. The first entry of a row never wraps,
    // since a new row would give it no more room.
    auto place = [&](double width) {
      if (x > p_.S(kMargin) && x + width > size_.width - p_.S(kMargin)) {
        x = p_.S(kMargin);
        y += rowHeight;
      }
      const double at = x;
      x += width + gap;
      return at;
    };
    const double middle = [&] { return p_.Ascent() * 0.35; }();
    for (const PlotSeries& series : content_.series) {
      // Shortened so that sample, space and text together fill at most one row.
      const std::string legend = p_.Fit(series.legend, size_.width - 2 * p_.S(kMargin) - sample - p_.S(8));
      const double at = place(sample + p_.S(8) + p_.Width(legend));
      // Read only after `place`, which may have moved `y` to the next row.
      const double baseline = y + p_.Ascent();
      SetColour(cr_, series.colour);
      cairo_set_line_width(cr_, p_.S(3));
      Dash(series);
      cairo_move_to(cr_, at, baseline - middle);
      cairo_line_to(cr_, at + sample, baseline - middle);
      cairo_stroke(cr_);
      // Dash sets a pattern but never clears one; left on, it would also dash the ring and the
      // diamond below.
      cairo_set_dash(cr_, nullptr, 0, 0);
      Dot(series, at + sample / 2, baseline - middle, p_.S(4.5));
      cairo_fill(cr_);
      p_.Text(legend, at + sample + p_.S(8), baseline, series.colour, Align::kLeft);
    }
    if (!content_.markLegend.empty()) {
      const double at = place(sample + p_.S(8) + p_.Width(content_.markLegend));
      const double baseline = y + p_.Ascent();
      DrawRing(at + sample / 2, baseline - middle);
      p_.Text(content_.markLegend, at + sample + p_.S(8), baseline, style_.text, Align::kLeft);
    }
    if (!content_.joinedLegend.empty()) {
      const double at = place(sample + p_.S(8) + p_.Width(content_.joinedLegend));
      const double baseline = y + p_.Ascent();
      DrawDiamond(at + sample / 2, baseline - middle);
      p_.Text(content_.joinedLegend, at + sample + p_.S(8), baseline, style_.text, Align::kLeft);
    }
    return y + rowHeight + p_.S(10);
  }

  // Each step needs the one before: the height sets the number of value ticks, the ticks set the
  // width of their labels, that width sets the left edge, and the width left over sets the step of
  // the lap numbers.
  void Layout(double top) {
    p_.Font(kAxisTitleSize);
    const double axisTitle = p_.LineHeight();
    p_.Font(kTickSize);
    const double tickText = p_.LineHeight() * static_cast<double>(TickLines());
    box_.top = top;
    box_.bottom = size_.height - p_.S(kMargin) - axisTitle - tickText - p_.S(12);
    // On a small chart a legend of many rows can use up the height; the box then keeps one unit
    // instead of turning upside down.
    box_.bottom = std::max(box_.bottom, box_.top + 1);

    const std::vector<double> values = AllValues(content_);
    // About one tick for each 55 scaled units, within 3 to 10: at scale 1 a height of 440 asks for
    // 8, and one of 900 for 10 instead of 16.
    y_ = LapTimeAxis(values, std::clamp(static_cast<int>(box_.Height() / p_.S(55)), 3, 10));

    double widest = 0;
    // Measured in the tick font set above, the one DrawAxisTexts writes these labels in.
    for (const double value : TickValues(y_)) widest = std::max(widest, p_.Width(GermanNumber(value, y_.decimals)));
    box_.left = p_.S(kMargin) + axisTitle + p_.S(10) + widest + p_.S(8);
    box_.right = size_.width - p_.S(kMargin) - p_.S(6);
    box_.right = std::max(box_.right, box_.left + 1);

    // Categories count by their labels, since a name chart leaves `lastX` alone. At least 1 keeps
    // the axis from having no length.
    const int last = Categorical() ? static_cast<int>(content_.xLabels.size()) : std::max(1, content_.lastX);
    xMax_ = last + 0.5;
    if (!Categorical()) {
      xStep_ = CountStep(last, std::clamp(static_cast<int>(box_.Width() / p_.S(70)), 2, 20));
    }
  }

  void DrawGrid() {
    SetColour(cr_, style_.grid);
    cairo_set_line_width(cr_, 1);
    for (const double value : TickValues(y_)) {
      // A line one unit wide covers exactly one row of pixels when its centre lies on a half:
      // 203.4 becomes 203.5 and fills row 203. On a whole number it would blur over two rows.
      const double y = std::round(Y(value)) + 0.5;
      cairo_move_to(cr_, box_.left, y);
      cairo_line_to(cr_, box_.right, y);
    }
    if (!Categorical()) {
      // Begins at the step and not at lap 1, so the lines fall on its multiples: step 5 with 12
      // laps gives 5 and 10. The tick texts run the same way.
      for (int lap = xStep_; lap <= content_.lastX; lap += xStep_) {
        const double x = std::round(X(lap)) + 0.5;
        cairo_move_to(cr_, x, box_.top);
        cairo_line_to(cr_, x, box_.bottom);
      }
    }
    cairo_stroke(cr_);
    // The frame comes after the grid, so it covers the ends of the grid lines.
    SetColour(cr_, style_.axis);
    cairo_set_line_width(cr_, p_.S(1.5));
    cairo_rectangle(cr_, box_.left, box_.top, box_.Width(), box_.Height());
    cairo_stroke(cr_);
  }

  void DrawAxisTexts() {
    p_.Font(kTickSize);
    const double tickBaseline = box_.bottom + p_.S(6) + p_.Ascent();
    const double tickLine = p_.LineHeight();
    const double lastTickBaseline = tickBaseline + tickLine * static_cast<double>(TickLines() - 1);
    for (const double value : TickValues(y_)) {
      p_.Text(GermanNumber(value, y_.decimals), box_.left - p_.S(8), Y(value) + p_.Ascent() * 0.35, style_.text,
              Align::kRight);
    }
    if (Categorical()) {
      DrawCategoryTicks(tickBaseline);
    } else {
      for (int lap = xStep_; lap <= std::max(1, content_.lastX); lap += xStep_) {
        TickText(std::to_string(lap), X(lap), tickBaseline, style_.text);
      }
    }
    p_.Font(kAxisTitleSize);
    p_.Text(content_.xTitle, (box_.left + box_.right) / 2, lastTickBaseline + tickLine * 0.3 + p_.LineHeight(),
            style_.text, Align::kCentre);
    cairo_save(cr_);
    // The origin moves to the middle of the box's height and the axes turn a quarter to the left,
    // so text centred at (0, 0) reads upwards beside the ticks. The restore undoes both.
    cairo_translate(cr_, p_.S(kMargin) + p_.Ascent(), (box_.top + box_.bottom) / 2);
    cairo_rotate(cr_, -std::numbers::pi / 2);
    p_.Text(content_.yTitle, 0, 0, style_.text, Align::kCentre);
    cairo_restore(cr_);
  }

  // Under its tick, but inside the chart where the tick is near its edge.
  void TickText(const std::string& text, double x, double baseline, Rgb colour) {
    const double half = p_.Width(text) / 2;
    // At scale 1 on a chart 1200 wide, a text 100 wide is centred at 1146 at most. The inner max
    // keeps the upper limit from falling below the lower one, which std::clamp forbids; a text
    // wider than the chart then begins near the left edge.
    x = std::clamp(x, p_.S(4) + half, std::max(p_.S(4) + half, size_.width - p_.S(4) - half));
    p_.Text(text, x, baseline, colour, Align::kCentre);
  }

  // Every race gets a tick; its text only where there is room: every k-th, k a whole
  // step of 1, 2, 5, 10, 20, 25, 50 ..., and the first where it keeps clear of the k-th.
  void DrawCategoryTicks(double baseline) {
    // Called only when there are labels, so the division by `count` below is never by zero.
    const std::size_t count = content_.xLabels.size();
    double widest = 0;
    for (const std::string& label : content_.xLabels) {
      for (const std::string& line : LinesOf(label)) widest = std::max(widest, p_.Width(line));
    }
    const double spacing = box_.Width() / static_cast<double>(count);
    // With 60 races on a width of 1080 the spacing is 18; labels 60 wide plus 12 of air then need
    // 4 races each at scale 1. If `every` is 5, races 5, 10 and so on get a text, and race 1 does
    // too, as it stands 4 races before the fifth.
    const double needed = (widest + p_.S(12)) / spacing;  // in races
    const auto every = static_cast<std::size_t>(CountStep(static_cast<int>(std::ceil(needed)), 1));
    const auto labelled = [&](std::size_t i) {
      return (i + 1) % every == 0 || (i == 0 && static_cast<double>(every - 1) >= needed);
    };
    SetColour(cr_, style_.axis);
    cairo_set_line_width(cr_, 1);
    for (std::size_t i = 0; i < count; ++i) {
      const double x = std::round(X(static_cast<double>(i + 1))) + 0.5;
      cairo_move_to(cr_, x, box_.bottom);
      cairo_line_to(cr_, x, box_.bottom + p_.S(labelled(i) ? 5 : 3));
    }
    // Stroked before the texts, which change the colour and the current point of the same context.
    cairo_stroke(cr_);
    const double lineHeight = p_.LineHeight();
    for (std::size_t i = 0; i < count; ++i) {
      if (!labelled(i)) continue;
      const std::vector<std::string> lines = LinesOf(content_.xLabels[i]);
      for (std::size_t line = 0; line < lines.size(); ++line) {
        TickText(lines[line], X(static_cast<double>(i + 1)), baseline + static_cast<double>(line) * lineHeight,
                 line == 0 ? style_.text : style_.axis);
      }
    }
  }

  // Strokes the line inside the box, then sets dots on it where there is room. Values off the
  // scale are clamped by Y, so the line runs to the edge at which DrawOutliers puts the arrow.
  void DrawLine(const PlotSeries& series) {
    cairo_save(cr_);
    cairo_rectangle(cr_, box_.left, box_.top, box_.Width(), box_.Height());
    cairo_clip(cr_);
    SetColour(cr_, series.colour);
    cairo_set_line_width(cr_, p_.S(2.5));
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    Dash(series);
    bool drawing = false;
    // The factor is the box's width per step of x, so each column is one unit wide.
    for (const PlotPoint& point : ThinToColumns(series.points, box_.Width() / (xMax_ - xMin_))) {
      if (std::isnan(point.y)) {
        // A gap lifts the pen: the next value begins a new stretch instead of being joined across
        // the missing one.
        drawing = false;
        continue;
      }
      if (drawing) {
        cairo_line_to(cr_, X(point.x), Y(point.y));
      } else {
        cairo_move_to(cr_, X(point.x), Y(point.y));
        drawing = true;
      }
    }
    cairo_stroke(cr_);
    // Also drops the clip and the dash, so neither affects the dots.
    cairo_restore(cr_);
    // Dots only while they stay apart; a long race is a line. A dot on the frame
    // stays whole; a value off the scale has its arrow instead.
    const auto shown = std::count_if(series.points.begin(), series.points.end(),
                                     [](PlotPoint p) { return !std::isnan(p.y); });
    // Counts only real values, and at least 1 to avoid a division by zero. At scale 1 and a width
    // of 1080, 30 values lie 36 apart and get dots of radius 5, 60 lie 18 apart and get 3.5, and
    // 100 lie 10.8 apart and get none.
    const double spacing = box_.Width() / std::max(1.0, static_cast<double>(shown));
    if (spacing >= p_.S(12)) {
      // Larger where they are few, so a single race's point is seen.
      const double radius = std::clamp(spacing / 6, p_.S(3.5), p_.S(5));
      SetColour(cr_, series.colour);
      for (const PlotPoint& point : series.points) {
        // NaN fails both comparisons, so gaps need no test of their own.
        if (point.y >= y_.min && point.y <= y_.max) Dot(series, X(point.x), Y(point.y), radius);
      }
      cairo_fill(cr_);
    }
  }

  // A value off the scale: an arrow at the edge it went past, with its value.
  void DrawOutliers(const PlotSeries& series) {
    p_.Font(kNoteSize);
    for (const PlotPoint& point : series.points) {
      if (std::isnan(point.y) || (point.y >= y_.min && point.y <= y_.max)) {
        continue;
      }
      const bool above = point.y > y_.max;
      const double x = X(point.x);
      // The tip lies 3 units inside the frame and the base 13 further in, so the arrow points
      // outwards at either edge.
      const double edge = above ? box_.top + p_.S(3) : box_.bottom - p_.S(3);
      const double base = above ? edge + p_.S(13) : edge - p_.S(13);
      SetColour(cr_, series.colour);
      cairo_move_to(cr_, x, edge);
      cairo_line_to(cr_, x - p_.S(7), base);
      cairo_line_to(cr_, x + p_.S(7), base);
      cairo_close_path(cr_);
      cairo_fill(cr_);
      const std::string text = ValueText(point.y, content_.unit);
      // The value stands to the right of its arrow unless it would come within 4 units of the
      // frame; then it goes to the left.
      const bool roomRight = x + p_.S(11) + p_.Width(text) < box_.right - p_.S(4);
      const double baseline = above ? box_.top + p_.S(4) + p_.Ascent() : box_.bottom - p_.S(8);
      p_.Label(text, roomRight ? x + p_.S(11) : x - p_.S(11), baseline, series.colour,
               roomRight ? Align::kLeft : Align::kRight);
    }
  }

  // Decides both the dash and the shape of the dots, so the legend's sample always matches the
  // line in the plot.
  bool Patterned(const PlotSeries& series) const { return style_.patterns && series.second; }

  // Only sets the pattern; the caller has to clear it, by a restore or an empty dash.
  void Dash(const PlotSeries& series) {
    const double dashes[] = {p_.S(9), p_.S(5)};
    if (Patterned(series)) cairo_set_dash(cr_, dashes, 2, 0);
  }

  // A round dot, or a square one of the same area for a patterned line.
  void Dot(const PlotSeries& series, double x, double y, double radius) {
    // Only adds to the path, so a whole series of dots takes one fill by the caller. The new
    // sub-path keeps an arc from being joined to the dot before it.
    cairo_new_sub_path(cr_);
    if (Patterned(series)) {
      // 0.886 is half the square root of pi: a radius of 5 gives a side of 8.86 and an area of
      // 78.5, the same as the circle's.
      const double half = radius * 0.886;
      cairo_rectangle(cr_, x - half, y - half, 2 * half, 2 * half);
    } else {
      cairo_arc(cr_, x, y, radius, 0, 2 * std::numbers::pi);
    }
  }

  // The radius of 8 and the line of 2 leave the ring's inner edge at 7, clear of the largest dot
  // at 5.
  void DrawRing(double x, double y) {
    SetColour(cr_, style_.text);
    cairo_set_line_width(cr_, p_.S(2));
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x, y, p_.S(8), 0, 2 * std::numbers::pi);
    cairo_stroke(cr_);
  }

  // A lap that took in a double press: a diamond around its dot, told from
  // the best lap's ring by its shape where both stand on one point.
  void DrawDiamond(double x, double y) {
    SetColour(cr_, style_.text);
    cairo_set_line_width(cr_, p_.S(2));
    // The corners reach 10 units out, past the ring's outer edge at 9, so they show even where
    // both marks share a point.
    const double r = p_.S(10);
    cairo_move_to(cr_, x, y - r);
    cairo_line_to(cr_, x + r, y);
    cairo_line_to(cr_, x, y + r);
    cairo_line_to(cr_, x - r, y);
    cairo_close_path(cr_);
    cairo_stroke(cr_);
  }

  void DrawMark(const PlotSeries& series) {
    if (!series.mark) {
      return;
    }
    const double x = X(series.mark->x);
    const double y = Y(series.mark->y);
    DrawRing(x, y);
    if (series.mark->y < y_.min || series.mark->y > y_.max) {
      return;  // its arrow already tells the value
    }
    p_.Font(kNoteSize);
    const std::string text = ValueText(series.mark->y, content_.unit);
    const bool roomRight = x + p_.S(12) + p_.Width(text) < box_.right - p_.S(4);
    // The label goes above the point if a line of text fits under the top of the box, otherwise
    // below it. The side is chosen separately, as for the arrows.
    const bool roomAbove = y - p_.S(10) - p_.LineHeight() > box_.top;
    const double baseline = roomAbove ? y - p_.S(10) : y + p_.S(10) + p_.Ascent();
    p_.Label(text, roomRight ? x + p_.S(10) : x - p_.S(10), baseline, style_.text,
             roomRight ? Align::kLeft : Align::kRight);
  }
};

}  // namespace

// Keeps up to four points of each column, so the line still enters, spans and leaves it at the
// same heights as the full series would. Points must come in order of x, since a column is closed
// as soon as another begins. With 0.5 columns per unit, laps 2 and 3 share column 1 and lap 4
// opens column 2.
std::vector<PlotPoint> ThinToColumns(const std::vector<PlotPoint>& points, double columnsPerUnit) {
  std::vector<PlotPoint> thinned;
  // Indices into `points` of the current column's first, lowest, highest and last point.
  std::size_t first = 0, lowest = 0, highest = 0, last = 0;
  bool open = false;
  double column = 0;
  const auto close = [&] {
    if (!open) return;
    std::size_t kept[] = {first, lowest, highest, last};
    // Sorted indices restore the order of the laps and bring equal ones together, so each point is
    // kept once: 4, 7, 4, 9 gives points 4, 7 and 9.
    std::sort(std::begin(kept), std::end(kept));
    for (std::size_t i = 0; i < 4; ++i) {
      if (i == 0 || kept[i] != kept[i - 1]) thinned.push_back(points[kept[i]]);
    }
    open = false;
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PlotPoint& point = points[i];
    if (std::isnan(point.y)) {
      // Closed before the gap is added, so the gap keeps its place between the points around it.
      close();
      thinned.push_back(point);
      continue;
    }
    const double here = std::floor(point.x * columnsPerUnit);
    if (open && here != column) close();
    if (!open) {
      open = true;
      column = here;
      first = lowest = highest = i;
    }
    // Strict comparisons keep the earliest of equal values.
    if (point.y < points[lowest].y) lowest = i;
    if (point.y > points[highest].y) highest = i;
    last = i;
  }
  // No further point closes the last column, so it is closed here.
  close();
  return thinned;
}

// Leaves the canvas open: finishing it is up to the caller, or to the owner of a borrowed context.
void DrawPlot(ChartCanvas& canvas, const PlotContent& content, ChartSize size, const ChartStyle& style) {
  Plot(canvas, content, size, style).Draw();
}

}  // namespace rundomat::auswertung::chart
