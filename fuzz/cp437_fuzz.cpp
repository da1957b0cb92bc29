// Any bytes: CP437 -> UTF-8 -> CP437 gives the bytes back (0x00 as a blank), and decoding any
// UTF-8 input never crashes.

#include <string>

#include "platform/cp437.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = rundomat::Cp437ToUtf8(bytes);
  // 0x00 has no Unicode form of its own and is shown as a blank.
  std::string expected = bytes;
  for (char& c : expected) c = c == '\0' ? ' ' : c;
  const auto back = rundomat::Utf8ToCp437(utf8);
  if (!back || *back != expected) __builtin_trap();
  (void)rundomat::Utf8ToCp437(bytes);
  return 0;
}
