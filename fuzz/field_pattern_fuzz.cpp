// Any pattern with any floats: the renderer must not crash, and a value
// that fits its field must come out exactly as wide as the field.

#include <cmath>
#include <cstring>
#include <vector>

#include "console/field_pattern.hpp"

using rundomat::RenderField;
using rundomat::RenderPattern;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first bytes give the values, the rest is the pattern.
  const std::size_t count = data[0] % 8;
  ++data, --size;
  std::vector<float> values;
  for (std::size_t i = 0; i < count && size >= 4; ++i, data += 4, size -= 4) {
    float v;
    std::memcpy(&v, data, 4);
    values.push_back(v);
  }
  const std::string_view pattern(reinterpret_cast<const char*>(data), size);
  (void)RenderPattern(pattern, values);

  for (float v : values) {
    if (!std::isfinite(v)) continue;  // written as %INF or %NAN
    const int places = static_cast<int>(pattern.size() % 12) + 1;
    const int decimals = static_cast<int>(pattern.size() % 5);
    const std::string field = RenderField(v, places, decimals, decimals > 0);
    const std::size_t width = static_cast<std::size_t>(places + decimals + (decimals > 0 ? 1 : 0));
    if (field.empty()) __builtin_trap();
    if (field[0] != '%' && field.size() != width) __builtin_trap();
    if (field[0] == '%' && field.size() <= width) __builtin_trap();
  }
  return 0;
}
