#pragma once

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "auswertung/chart/chart_render.hpp"
#include "auswertung/replacing_file.hpp"

namespace rundomat::auswertung::chart {

// One chart file being drawn: its temporary file beside the target is opened
// first, so a folder that cannot be written fails before any drawing, and
// Finish puts it in the target's place once it is whole.
class ChartCanvas {
 public:
  // Owned faces, so that one loaded before another fails is freed too.
  struct FontFaceRelease {
    void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
  };
  using FontFace = std::unique_ptr<cairo_font_face_t, FontFaceRelease>;

  ChartCanvas(const std::filesystem::path& path, ChartFormat format, ChartSize size);
  // Draws on a context that someone else owns and finishes, such as a page
  // of a report; the chart takes the room from (0, 0) of its size.
  explicit ChartCanvas(cairo_t* borrowed);
  ~ChartCanvas();
  ChartCanvas(const ChartCanvas&) = delete;
  ChartCanvas& operator=(const ChartCanvas&) = delete;

  cairo_t* Context() { return context_; }
  // The regular and the bold face of the chart's font.
  cairo_font_face_t* Regular() { return regular_.get(); }
  cairo_font_face_t* Bold() { return bold_.get(); }

  void Finish();

 private:
  std::filesystem::path path_;
  ChartFormat format_;
  std::unique_ptr<ReplacingFile> file_;
  bool writeFailed_ = false;
  bool owned_ = true;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* context_ = nullptr;
  FontFace regular_;
  FontFace bold_;

  static cairo_status_t Write(void* canvas, const unsigned char* data, unsigned int length);
};

}  // namespace rundomat::auswertung::chart
