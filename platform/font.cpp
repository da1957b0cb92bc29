#include "platform/font.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/cp437.hpp"

namespace rundomat {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A hex line holds 32 digits for an 8-wide glyph or 64 for a 16-wide one; a
// wide glyph keeps every other column so it still fits its cell.
bool ParseGlyph(const std::string& digits, Font::Glyph& glyph) {
  if (digits.size() != 32 && digits.size() != 64) return false;
  const std::size_t perRow = digits.size() / 16;
  for (std::size_t row = 0; row < 16; ++row) {
    unsigned bits = 0;
    for (std::size_t k = 0; k < perRow; ++k) {
      int v = HexValue(digits[row * perRow + k]);
      if (v < 0) return false;
      bits = (bits << 4) | static_cast<unsigned>(v);
    }
    if (perRow == 4) {
      unsigned narrow = 0;
      for (int col = 0; col < 8; ++col) {
        if (bits & (0x8000u >> (2 * col))) narrow |= 0x80u >> col;
      }
      bits = narrow;
    }
    glyph[row] = static_cast<std::uint8_t>(bits);
  }
  return true;
}

// unifont's hex file is about 4 MB; anything ten times its size is no font.
constexpr std::size_t kMaxFontBytes = 40u << 20;

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw std::runtime_error("font file " + path + " " + why);
}

// Hands each line of the file to `onLine` until it returns false, when the
// file is a regular file of a sane size: a device could give bytes for ever
// and a FIFO wait for ever.
template <typename OnLine>
void ReadFontLines(const std::string& path, OnLine onLine) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Refuse(path, "cannot be read (Debian's package unifont installs it)");
  const std::string tooLarge = "is larger than " + std::to_string(kMaxFontBytes >> 20) + " MiB";
  struct stat st {};
  std::string why;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (static_cast<std::size_t>(st.st_size) > kMaxFontBytes) {
    why = tooLarge;
  }
  // The size may not tell (files of /proc show 0): the limit holds for what is read.
  std::size_t total = 0;
  std::string line;
  char chunk[65536];
  bool more = true;
  while (more && why.empty()) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = "cannot be read (Debian's package unifont installs it)";
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
    if (total > kMaxFontBytes) why = tooLarge;
    std::string_view rest(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; more && (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
      line.append(rest.substr(0, end));
      more = onLine(line);
      line.clear();
    }
    line.append(rest);
  }
  close(fd);
  if (!why.empty()) Refuse(path, why);
  if (more && !line.empty()) onLine(line);
}

}  // namespace

std::string Font::DefaultPath() {
  const char* path = std::getenv("RUNDOMAT_FONT");
  return (path != nullptr && *path != '\0') ? path : kDefaultFontPath;
}

Font Font::LoadHex(const std::string& path) {
  std::unordered_map<char32_t, int> wanted;
  for (int b = 0; b < 256; ++b) wanted.emplace(kCp437ToUnicode[b], b);

  Font font;
  std::array<bool, 256> found{};
  int missing = 256;
  // Debian's file holds some 57,000 glyphs in order; the last one needed
  // (U+25A0) stands a sixth of the way in, so reading stops there.
  ReadFontLines(path, [&](const std::string& line) {
    auto colon = line.find(':');
    if (colon == std::string::npos) return true;
    char32_t code = static_cast<char32_t>(std::strtoul(line.substr(0, colon).c_str(), nullptr, 16));
    auto it = wanted.find(code);
    if (it == wanted.end()) return true;
    Glyph glyph{};
    std::string digits = line.substr(colon + 1);
    while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' ')) digits.pop_back();
    if (!ParseGlyph(digits, glyph)) return true;
    for (int b = 0; b < 256; ++b) {
      if (kCp437ToUnicode[b] == code) {
        font.glyphs_[b] = glyph;
        if (!found[b]) --missing;
        found[b] = true;
      }
    }
    return missing > 0;
  });
  for (int b = 0; b < 256; ++b) {
    if (!found[b]) {
      throw std::runtime_error("font file " + path + " has no glyph for CP437 byte " + std::to_string(b));
    }
  }
  return font;
}

}  // namespace rundomat
