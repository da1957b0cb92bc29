/*
 * Feeds hand-made SDL key events to MapKey and UTF-8 text to MapText, and compares the console
 * events that come out. The two share the work of typing: a plain letter comes from its key and is
 * dropped from the text, while umlauts, AltGr characters and keypad digits give nothing as keys
 * and are left to the text. If both sides took the same character, it would be typed twice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/key_mapping.hpp"

namespace rundomat {
namespace {

using Events = std::vector<InputEvent>;

// Fields not set here stay zero, the scancode among them, so a mapping must follow from the key
// symbol, modifiers, press and repeat alone.
SDL_KeyboardEvent Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool press = true, bool repeat = false) {
  SDL_KeyboardEvent e{};
  e.type = press ? SDL_KEYDOWN : SDL_KEYUP;
  e.state = press ? SDL_PRESSED : SDL_RELEASED;
  e.repeat = repeat ? 1 : 0;
  e.keysym.sym = sym;
  e.keysym.mod = mod;
  return e;
}

TEST(MapKey, GivesLowerLettersControlCharactersScanCodesAndModifiers) {
  struct Case {
    const char* name;
    SDL_KeyboardEvent key;
    Events expected;
  };
  using E = InputEvent;
  // An empty list means that the key gives no event. Events are compared in order, so Insert must
  // give its modifier press before its scan code; its repeat gives the scan code alone, as a
  // second press would toggle the bit again while the key is held.
  const Case cases[] = {
      // The console turns letters by its own status byte, so Shift and Caps
      // Lock must not reach them here.
      {"g", Key(SDLK_g), {E::Char('g')}},
      {"shift g", Key(SDLK_g, KMOD_LSHIFT), {E::Char('g')}},
      {"caps g", Key(SDLK_g, KMOD_CAPS), {E::Char('g')}},
      {"g released", Key(SDLK_g, KMOD_NONE, false), {}},
      {"ctrl c", Key(SDLK_c, KMOD_LCTRL), {E::Char(0x03)}},
      {"altgr q (comes as text)", Key(SDLK_q, KMOD_RALT), {}},
      {"umlaut key (comes as text)", Key(0xE4), {}},
      {"keypad 7 (decided by the text after it)", Key(SDLK_KP_7), {}},
      {"enter", Key(SDLK_RETURN), {E::Char(0x0D)}},
      {"keypad enter", Key(SDLK_KP_ENTER), {E::Char(0x0D)}},
      {"backspace", Key(SDLK_BACKSPACE), {E::Char(0x08)}},
      {"tab", Key(SDLK_TAB), {E::Char(0x09)}},
      {"escape", Key(SDLK_ESCAPE), {E::Char(0x1B)}},
      {"F1", Key(SDLK_F1), {E::ScanCode(0x3B)}},
      {"F10", Key(SDLK_F10), {E::ScanCode(0x44)}},
      {"F12", Key(SDLK_F12), {E::ScanCode(0x86)}},
      {"page down", Key(SDLK_PAGEDOWN), {E::ScanCode(0x51)}},
      {"delete", Key(SDLK_DELETE), {E::ScanCode(0x53)}},
      {"left shift", Key(SDLK_LSHIFT), {E::Press(Modifier::LeftShift)}},
      {"right shift released", Key(SDLK_RSHIFT, KMOD_NONE, false), {E::Release(Modifier::RightShift)}},
      {"held shift repeating", Key(SDLK_LSHIFT, KMOD_LSHIFT, true, true), {}},
      {"right ctrl", Key(SDLK_RCTRL), {E::Press(Modifier::Ctrl)}},
      {"right alt", Key(SDLK_RALT), {E::Press(Modifier::Alt)}},
      {"caps lock", Key(SDLK_CAPSLOCK), {E::Press(Modifier::CapsLock)}},
      {"num lock", Key(SDLK_NUMLOCKCLEAR), {E::Press(Modifier::NumLock)}},
      {"scroll lock released", Key(SDLK_SCROLLLOCK, KMOD_NONE, false), {E::Release(Modifier::ScrollLock)}},
      // Insert toggles its bit and is a key with a scan code as well.
      {"insert", Key(SDLK_INSERT), {E::Press(Modifier::Insert), E::ScanCode(0x52)}},
      {"insert repeating", Key(SDLK_INSERT, KMOD_NONE, true, true), {E::ScanCode(0x52)}},
      {"insert released", Key(SDLK_INSERT, KMOD_NONE, false), {E::Release(Modifier::Insert)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Events out;
    MapKey(c.key, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(MapText, GivesCodePage437ForEveryCharacterButLettersAndUnknownOnes) {
  struct Case {
    std::string utf8;
    std::string cp437;
  };
  const Case cases[] = {
      {"1", "1"},
      {"@", "@"},
      {"\u00E4", "\x84"},          // ä
      {"\u00C4", "\x8E"},          // Ä
      {"\u00DF", "\xE1"},          // ß
      {"\u00B0", "\xF8"},          // °
      {"G", ""},                   // came with its key
      {"\u20AC", ""},              // € has no CP437 form
      {"a1\u00FCb", "1\x81"},
      {"\xFF", ""},                // no UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    Events out;
    MapText(c.utf8, out);
    std::string got;
    for (const InputEvent& e : out) {
      EXPECT_EQ(e.kind, InputEvent::Kind::Character);
      // Narrowing to char lets code 0x84 equal the literal "\x84" even where char is signed and
      // holds it as a negative value.
      got += static_cast<char>(e.code);
    }
    EXPECT_EQ(got, c.cp437);
  }
}

}  // namespace
}  // namespace rundomat
