#pragma once
// The frame in the window: scaled into the window's own pixels, and after the
// first frame only the cells that changed are drawn and sent to the display.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.hpp"
#include "platform/window/window_layout.hpp"

namespace rundomat {

class WindowPicture {
 public:
  explicit WindowPicture(SDL_Window* window) : window_(window) {}
  ~WindowPicture();
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  // Shows the frame, drawing only what differs from the frame shown before;
  // a frame equal to it sends nothing to the display.
  void Show(const ScreenFrame& frame);
  // Draws the picture anew into the window's pixels, as after a change of
  // size; before the first frame the picture is black.
  void Redraw();
  // The display lost what the window showed: the same pixels are sent again.
  void Repaint();

 private:
  bool SurfaceCurrent();
  void DrawAll();
  void Draw(const SDL_Rect& source);

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;  // the window's, valid until its size changes
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  // Where the window's pixels are not 32 bits: drawn here, then blitted.
  SDL_Surface* shadow_ = nullptr;
  std::array<Uint32, 16> colours_{};
  Placement placement_;
  int sourceHeight_ = kPixelHeight;  // 400 on the text screen
  bool drawn_ = false;
  // The pixels of the frame shown last.
  std::array<std::uint8_t, kPixelWidth * kPixelHeight> shown_{};
  std::vector<SDL_Rect> changed_;
};

}  // namespace rundomat
