#pragma once
// A PDF of A4 pages drawn with cairo, its text laid out by Pango in DejaVu
// Sans (embedded by cairo), written beside its target and put in its place
// only when whole.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <memory>
#include <string>

#include "auswertung/replacing_file.hpp"

namespace rundomat::auswertung {

inline constexpr double kA4Short = 595.276;  // points
inline constexpr double kA4Long = 841.890;

struct TextStyle {
  double size = 10;  // points
  bool bold = false;
  double grey = 0.07;  // 0 black .. 1 white
};

class PdfPages {
 public:
  // `target` empty: a dry run that only lays out, to count the pages.
  PdfPages(const std::filesystem::path& target, double width, double height, const std::string& title);
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  cairo_t* Cr() { return cr_; }
  void NextPage() { cairo_show_page(cr_); }
  // A layout of the text in the style; `width` > 0 wraps it there, with
  // `ellipsize` it is cut with "…" instead.
  PangoLayout* Layout(const std::string& text, const TextStyle& style, double width = 0, bool ellipsize = false);
  static double Width(PangoLayout* layout);
  static double Height(PangoLayout* layout);
  // Draws the layout with its top left at (x, y).
  void Draw(PangoLayout* layout, double x, double y, double grey);
  // The text at (x, y), its top; returns its height.
  double Text(const std::string& text, const TextStyle& style, double x, double y, double width = 0);

  // Throws FileFault when the file cannot be written whole.
  void Finish();

 private:
  std::filesystem::path target_;
  std::unique_ptr<ReplacingFile> file_;
  bool writeFailed_ = false;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  PangoLayout* layout_ = nullptr;

  static cairo_status_t Write(void* pages, const unsigned char* data, unsigned int length);
};

}  // namespace rundomat::auswertung
