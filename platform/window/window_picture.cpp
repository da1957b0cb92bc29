/*
 * Draws frames into the window's surface and sends only the parts that changed. Show compares the
 * new frame with shown_, copies the differing cells there and has Draw scale them from it; a first
 * frame, a new picture height or a replaced surface goes through DrawAll instead. DrawAll sets up
 * the surface, colours and placement that Draw relies on, so it has to succeed before cells can be
 * drawn singly. Draw collects its target rectangles in changed_ for one update at the end.
 */
#include "platform/window/window_picture.hpp"

#include <algorithm>
#include <cstring>

#include "platform/window/frame_diff.hpp"

namespace rundomat {
namespace {

constexpr int kTextHeight = kTextRows * kCellHeight;  // 400

int SourceHeight(const ScreenFrame& frame) { return frame.mode == ScreenMode::Graphics ? kPixelHeight : kTextHeight; }

}  // namespace

WindowPicture::~WindowPicture() {
  // Only the shadow is freed; the other surface belongs to the window.
  if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
}

void WindowPicture::Show(const ScreenFrame& frame) {
  const int height = SourceHeight(frame);
  if (!drawn_ || height != sourceHeight_ || !SurfaceCurrent()) {
    // Copied before drawing, because Draw reads its pixels from shown_ and not from the frame.
    std::copy(frame.pixels.begin(), frame.pixels.end(), shown_.begin());
    sourceHeight_ = height;
    DrawAll();
    return;
  }
  const std::vector<PixelRect> cells = ChangedCells(shown_, frame.pixels, height);
  if (cells.empty()) return;
  for (const PixelRect& r : cells) {
    for (int y = r.y; y < r.y + r.height; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * kPixelWidth + static_cast<std::size_t>(r.x);
      std::memcpy(&shown_[at], &frame.pixels[at], static_cast<std::size_t>(r.width));
    }
    Draw({r.x, r.y, r.width, r.height});
  }
  SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size()));
  changed_.clear();
}

void WindowPicture::Redraw() { DrawAll(); }

void WindowPicture::Repaint() {
  // With no complete drawing yet there is nothing to send again.
  if (!drawn_) return;
  if (SurfaceCurrent()) {
    SDL_UpdateWindowSurface(window_);
  } else {
    DrawAll();
  }
}

// The surface SDL hands out stays the window's until its size changes.
bool WindowPicture::SurfaceCurrent() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  // The size is compared as well, since a new surface may get the old one's address.
  return surface != nullptr && surface == surface_ && surface->w == surfaceWidth_ && surface->h == surfaceHeight_;
}

void WindowPicture::DrawAll() {
  // Cleared first, so that an early return below makes the next Show draw everything again.
  drawn_ = false;
  changed_.clear();
  surface_ = SDL_GetWindowSurface(window_);
  if (surface_ == nullptr) return;
  surfaceWidth_ = surface_->w;
  surfaceHeight_ = surface_->h;
  if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
  shadow_ = nullptr;
  // Draw writes four bytes per pixel, so any other format needs the shadow, rebuilt here at the
  // current size.
  if (surface_->format->BytesPerPixel != 4) {
    shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surfaceWidth_, surfaceHeight_, 32, SDL_PIXELFORMAT_XRGB8888);
    if (shadow_ == nullptr) return;
  }
  SDL_Surface* canvas = shadow_ != nullptr ? shadow_ : surface_;
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const std::uint32_t rgb = kPcPalette[i];
    // Mapped for the canvas's own format, which can change with the surface.
    colours_[i] = SDL_MapRGB(canvas->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                             static_cast<Uint8>(rgb));
  }
  placement_ = FitPicture(surfaceWidth_, surfaceHeight_, kPixelWidth, sourceHeight_);
  // Black bars only where the picture leaves room for them.
  if (placement_.width != surfaceWidth_ || placement_.height != surfaceHeight_) {
    SDL_FillRect(canvas, nullptr, colours_[0]);
  }
  Draw({0, 0, kPixelWidth, sourceHeight_});
  changed_.clear();
  // Draw blits only the picture's area; this also carries the black bars over.
  if (shadow_ != nullptr) SDL_BlitSurface(shadow_, nullptr, surface_, nullptr);
  SDL_UpdateWindowSurface(window_);
  drawn_ = true;
}

// Scales one part of the shown pixels into the canvas, nearest pixel, and
// notes where it went.
void WindowPicture::Draw(const SDL_Rect& source) {
  SDL_Surface* canvas = shadow_ != nullptr ? shadow_ : surface_;
  const Placement& p = placement_;
  const Span xs = PlacedSpan(source.x, source.x + source.w, kPixelWidth, p.x, p.width);
  const Span ys = PlacedSpan(source.y, source.y + source.h, sourceHeight_, p.y, p.height);
  // A shrunk part may own no output pixel: with 400 rows placed in 200, source row 1 alone spans 1
  // to 1.
  if (xs.first >= xs.second || ys.first >= ys.second) return;
  if (SDL_MUSTLOCK(canvas) && SDL_LockSurface(canvas) != 0) return;
  auto* pixels = static_cast<std::uint8_t*>(canvas->pixels);
  const std::size_t rowBytes = static_cast<std::size_t>(xs.second - xs.first) * 4;
  int previousSource = -1;
  Uint32* previousRow = nullptr;
  for (int y = ys.first; y < ys.second; ++y) {
    const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas->pitch);
    auto* row = reinterpret_cast<Uint32*>(pixels + rowStart) + xs.first;
    const int sy = (y - p.y) * sourceHeight_ / p.height;
    // Enlarged rows repeat: at scale 2, output rows 0 and 1 both show source row 0, so the second
    // is copied.
    if (sy == previousSource) {
      std::memcpy(row, previousRow, rowBytes);
      continue;
    }
    const std::uint8_t* line = &shown_[static_cast<std::size_t>(sy) * kPixelWidth];
    for (int x = xs.first; x < xs.second; ++x) {
      // The mask keeps the index within the 16 colours.
      row[x - xs.first] = colours_[line[(x - p.x) * kPixelWidth / p.width] & 15];
    }
    previousSource = sy;
    previousRow = row;
  }
  // Unlocked before the blit, which SDL does not allow on a locked surface.
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  SDL_Rect target{xs.first, ys.first, xs.second - xs.first, ys.second - ys.first};
  if (shadow_ != nullptr) {
    // SDL writes the clipped rectangle back into the destination, so a copy keeps target intact
    // for changed_.
    SDL_Rect to = target;
    SDL_BlitSurface(shadow_, &target, surface_, &to);
  }
  changed_.push_back(target);
}

}  // namespace rundomat
