// Any reply bytes: the number and text rules must not crash, an accepted
// text is part of the reply, and an accepted number is finite.

#include <cmath>
#include <string_view>

#include "console/reply_parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  if (auto number = rundomat::ParseNumberReply(reply); number && !std::isfinite(*number)) __builtin_trap();
  if (auto text = rundomat::ParseTextReply(reply)) {
    if (text->size() > reply.size() || reply.find(*text) == std::string_view::npos) __builtin_trap();
  }
  return 0;
}
