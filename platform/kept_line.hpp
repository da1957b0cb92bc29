#pragma once
// A line of text kept for a handler that may only write(2) what is already in
// memory: a signal handler, Xlib's handler of a lost display. The error
// report's line waits here for an end that does not pass through Exit.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace rundomat {

struct KeptLine {
  char text[512]{};
  std::size_t length = 0;  // with the line end; 0 while nothing is kept

  // `line` with a line end, cut to fit. The length is 0 while the text is
  // copied (the fences keep the compiler from moving or dropping that), so a
  // signal that strikes in between writes nothing rather than half a line.
  void Keep(std::string_view line) {
    const std::size_t n = std::min(line.size(), sizeof text - 1);
    length = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(text, line.data(), n);
    text[n] = '\n';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    length = n + 1;
  }
};

}  // namespace rundomat
