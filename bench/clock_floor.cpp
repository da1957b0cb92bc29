// The floor that the benchmark sets beside stop mode: a loop that blocks until
// the time of day next turns (at the half second, where the board's rounded
// seconds turn), writes it where the board shows it, and does nothing else:
// in the terminal as 8 characters, in an SDL window of the program's size as
// the cells of those characters. What it costs is the least that showing a
// clock once a second can cost there.
//
//   rundomat-clock-floor terminal
//   rundomat-clock-floor window WIDTH HEIGHT

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace {

constexpr long kHalfSecond = 500'000'000;
constexpr int kRow = 4, kColumn = 57, kLength = 8;  // the board's time of day

// Milliseconds from now to the next half second of the time of day, rounded
// up so the wait ends after the turn; and the text to show after it.
int UntilTurn(std::string& text) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  long ns = kHalfSecond - now.tv_nsec;
  if (ns <= 0) ns += 1'000'000'000;
  const time_t shown = now.tv_sec + (now.tv_nsec >= kHalfSecond ? 2 : 1);
  tm local{};
  localtime_r(&shown, &local);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  text = buffer;
  return static_cast<int>((ns + 999'999) / 1'000'000);
}

int Terminal() {
  std::string text;
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, UntilTurn(text)) != 0) return 0;  // a key or a hang-up ends it
    const std::string out = "\x1b[" + std::to_string(kRow) + ";" + std::to_string(kColumn) + "H" + text;
    if (write(STDOUT_FILENO, out.data(), out.size()) < 0) return 1;
  }
}

int Window(int width, int height) {
  // The window's own memory, scaled on the CPU, as the program draws: no GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "rundomat-clock-floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("rundomat-clock-floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, 0);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::fprintf(stderr, "rundomat-clock-floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  const int scale = std::max(1, std::min(width / 640, height / 480));
  SDL_Rect field{(width - 640 * scale) / 2 + (kColumn - 1) * 8 * scale,
                 (height - 480 * scale) / 2 + (kRow - 1) * 16 * scale, kLength * 8 * scale, 16 * scale};
  std::string text;
  for (bool lit = false;;) {
    const auto turn = std::chrono::steady_clock::now() + std::chrono::milliseconds(UntilTurn(text));
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(turn - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(left.count())) != 0 &&
          (e.type == SDL_QUIT || e.type == SDL_KEYDOWN)) {
        return 0;
      }
    }
    lit = !lit;
    SDL_FillRect(surface, &field, lit ? SDL_MapRGB(surface->format, 170, 170, 170) : 0);
    SDL_UpdateWindowSurfaceRects(window, &field, 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "terminal" && argc == 2) return Terminal();
  if (mode == "window" && argc == 4) return Window(std::atoi(argv[2]), std::atoi(argv[3]));
  std::fprintf(stderr, "usage: rundomat-clock-floor terminal | window WIDTH HEIGHT\n");
  return 2;
}
