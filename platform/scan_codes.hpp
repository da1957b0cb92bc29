#pragma once
// PC scan codes of the keys without a character, as InputEvent::ScanCode
// carries them: the one list that the window and the terminal both map to.

#include <cstdint>

namespace rundomat {

inline constexpr std::uint8_t kScanF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr std::uint8_t kScanF11 = 0x85;
inline constexpr std::uint8_t kScanF12 = 0x86;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPageUp = 0x49;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPageDown = 0x51;
inline constexpr std::uint8_t kScanInsert = 0x52;
inline constexpr std::uint8_t kScanDelete = 0x53;

}  // namespace rundomat
