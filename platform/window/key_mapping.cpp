/*
 * Turns SDL key events into InputEvents by a chain of lookups in which the first match wins:
 * modifier, scan code, control character, letter. What none of them knows gives nothing in MapKey
 * and reaches the caller through MapText, if SDL sends text for it. Both append to the caller's
 * vector and keep no state between calls.
 */
#include "platform/window/key_mapping.hpp"

#include <optional>

#include "platform/cp437.hpp"

namespace rundomat {
namespace {

std::optional<Modifier> ModifierOf(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT: return Modifier::LeftShift;
    case SDLK_RSHIFT: return Modifier::RightShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Modifier::Ctrl;
    case SDLK_LALT:
    case SDLK_RALT: return Modifier::Alt;
    case SDLK_CAPSLOCK: return Modifier::CapsLock;
    case SDLK_NUMLOCKCLEAR: return Modifier::NumLock;
    case SDLK_SCROLLLOCK: return Modifier::ScrollLock;
    case SDLK_INSERT: return Modifier::Insert;
    default: return std::nullopt;
  }
}

// PC scan codes of the keys without a character.
std::optional<std::uint8_t> ScanOf(SDL_Keycode sym) {
  // SDL's keycodes for F1 to F10 are consecutive like the scan codes, so F3 gives 0x3B + 2 = 0x3D.
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<std::uint8_t>(0x3B + (sym - SDLK_F1));
  switch (sym) {
    case SDLK_F12: return 0x86;
    case SDLK_HOME: return 0x47;
    case SDLK_UP: return 0x48;
    case SDLK_PAGEUP: return 0x49;
    case SDLK_LEFT: return 0x4B;
    case SDLK_RIGHT: return 0x4D;
    case SDLK_END: return 0x4F;
    case SDLK_DOWN: return 0x50;
    case SDLK_PAGEDOWN: return 0x51;
    case SDLK_INSERT: return 0x52;
    case SDLK_DELETE: return 0x53;
    default: return std::nullopt;
  }
}

std::optional<std::uint8_t> ControlCharOf(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_ESCAPE: return 0x1B;
    default: return std::nullopt;
  }
}

bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Each result is a key ScanOf knows; keypad 5 has no cursor key and gives nullopt.
std::optional<SDL_Keycode> KeypadCursorKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_7: return SDLK_HOME;
    case SDLK_KP_8: return SDLK_UP;
    case SDLK_KP_9: return SDLK_PAGEUP;
    case SDLK_KP_4: return SDLK_LEFT;
    case SDLK_KP_6: return SDLK_RIGHT;
    case SDLK_KP_1: return SDLK_END;
    case SDLK_KP_2: return SDLK_DOWN;
    case SDLK_KP_3: return SDLK_PAGEDOWN;
    case SDLK_KP_0: return SDLK_INSERT;
    case SDLK_KP_PERIOD: return SDLK_DELETE;
    default: return std::nullopt;
  }
}

void MapKey(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out) {
  const bool press = key.state == SDL_PRESSED;
  const SDL_Keycode sym = key.keysym.sym;
  const Uint16 mod = key.keysym.mod;

  // Insert is both a modifier and a key with a scan code: a first press gives Press and then 0x52,
  // a repeat 0x52 alone, a release just Release.
  if (const auto m = ModifierOf(sym)) {
    // A held modifier repeats; only its first press counts.
    if (key.repeat) {
      if (sym == SDLK_INSERT) out.push_back(InputEvent::ScanCode(*ScanOf(sym)));
      return;
    }
    out.push_back(press ? InputEvent::Press(*m) : InputEvent::Release(*m));
    if (press && sym == SDLK_INSERT) out.push_back(InputEvent::ScanCode(*ScanOf(sym)));
    return;
  }
  // Repeats pass, so a held key types on.
  if (!press) return;

  if (const auto scan = ScanOf(sym)) {
    out.push_back(InputEvent::ScanCode(*scan));
  } else if (const auto control = ControlCharOf(sym)) {
    out.push_back(InputEvent::Char(*control));
  } else if (sym >= SDLK_a && sym <= SDLK_z) {
    // AltGr makes other characters of letter keys; they come as text.
    if (mod & (KMOD_RALT | KMOD_MODE)) return;
    const auto letter = static_cast<std::uint8_t>(sym);
    // Ctrl keeps the low five bits: Ctrl+C is 0x63 & 0x1F = 0x03.
    out.push_back(InputEvent::Char((mod & KMOD_CTRL) ? letter & 0x1F : letter));
  }
}

void MapText(std::string_view utf8, std::vector<InputEvent>& out) {
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    // Needs at least one byte used per step, also for malformed text, or the loop would not end.
    utf8.remove_prefix(step.used);
    // Letters let through here would arrive twice, once from MapKey.
    if (!step.codePoint || IsLetter(*step.codePoint)) continue;
    if (const auto b = UnicodeToCp437(*step.codePoint)) out.push_back(InputEvent::Char(*b));
  }
}

}  // namespace rundomat
