/*
 * Translates SDL key and text events into the console's input events. Feed sends keys through
 * OnKey, which first corrects the modifiers from the stored moment, then either parks a keypad
 * press or passes the key to Translate. Text goes through MapText and cancels the parked keypad
 * key, while any other event, or a call to Settle, turns that key into its cursor key. The bits in
 * held_ mirror the presses and releases already appended, so a change to one must go with the
 * other.
 */
#include "platform/window/window_input.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "platform/cp437.hpp"
#include "platform/scan_codes.hpp"

namespace rundomat {
namespace {

// Left and right Ctrl share one modifier, as do the two Alt keys; only Shift keeps its sides
// apart.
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
  // SDL numbers F1 to F10 consecutively, so the distance from F1 is added: F3 gives kScanF1 + 2.
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<std::uint8_t>(kScanF1 + (sym - SDLK_F1));
  switch (sym) {
    case SDLK_F12: return kScanF12;
    case SDLK_HOME: return kScanHome;
    case SDLK_UP: return kScanUp;
    case SDLK_PAGEUP: return kScanPageUp;
    case SDLK_LEFT: return kScanLeft;
    case SDLK_RIGHT: return kScanRight;
    case SDLK_END: return kScanEnd;
    case SDLK_DOWN: return kScanDown;
    case SDLK_PAGEDOWN: return kScanPageDown;
    // Reached only from OnModifierKey, since Translate takes Insert as a modifier before it looks
    // here.
    case SDLK_INSERT: return kScanInsert;
    case SDLK_DELETE: return kScanDelete;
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

// ASCII letters only, the ones Translate makes from keys; an accented letter is left to the text
// path.
bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

// Characters of typed text but letters (those came with their keys).
void MapText(std::string_view utf8, std::vector<InputEvent>& out, int& refused) {
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    utf8.remove_prefix(step.used);
    // Skipped without counting as refused, or a typed letter would arrive twice or beep.
    if (step.codePoint && IsLetter(*step.codePoint)) continue;
    if (const auto b = step.codePoint ? TypedCharacterToCp437(*step.codePoint) : std::nullopt) {
      out.push_back(InputEvent::Char(*b));
    } else {
      // Counts both bytes that decode to no character and characters the code page lookup turns
      // down.
      ++refused;
    }
  }
}

}  // namespace

void WindowInput::Feed(const SDL_Event& e, std::vector<InputEvent>& out, WindowInputActions& actions) {
  // Text is exempt because it decides the parked key's fate; any other event means no digit came,
  // and settling first keeps the keys in order.
  if (e.type != SDL_TEXTINPUT) Settle(out);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(e.key, out, actions); break;
    case SDL_TEXTINPUT:
      keypadKey_.reset();  // the keypad gave a digit
      MapText(e.text.text, out, actions.refused);
      break;
    default: break;
  }
}

void WindowInput::Settle(std::vector<InputEvent>& out) {
  if (!keypadKey_) return;
  // Goes straight to Translate, as OnKey has already reconciled the modifiers for this press.
  Translate(*keypadKey_, out);
  keypadKey_.reset();
}

void WindowInput::OnKey(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out, WindowInputActions& actions) {
  // Taken even for F11, so a moment serves one key event and cannot leak into a later one. Without
  // a moment the modifiers stay as they are.
  const std::optional<Uint16> moment = std::exchange(moment_, std::nullopt);
  const SDL_Keycode sym = key.keysym.sym;
  const bool press = key.state == SDL_PRESSED;
  if (sym == SDLK_F11) {
    if (press && !key.repeat) actions.toggleFullScreen = true;
    return;
  }
  // The moment predates the key's own change, so that key's modifier is left out here and set by
  // Translate.
  if (moment) Reconcile(*moment, ModifierOf(sym), out);
  // Only presses are parked; a keypad release falls through to Translate, which drops it.
  if (const auto cursor = KeypadCursorKey(sym); press && cursor) {
    keypadKey_ = key;
    keypadKey_->keysym.sym = *cursor;
    return;
  }
  Translate(key, out);
}

void WindowInput::Translate(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out) {
  const SDL_Keycode sym = key.keysym.sym;
  if (const auto m = ModifierOf(sym)) {
    OnModifierKey(key, *m, out);
    return;
  }
  // From here on only presses count; releases matter for modifiers alone.
  if (key.state != SDL_PRESSED) return;
  if (const auto scan = ScanOf(sym)) {
    out.push_back(InputEvent::ScanCode(*scan));
  } else if (const auto control = ControlCharOf(sym)) {
    out.push_back(InputEvent::Char(*control));
  } else if (sym >= SDLK_a && sym <= SDLK_z) {
    // AltGr makes other characters of letter keys; they come as text.
    if (key.keysym.mod & (KMOD_RALT | KMOD_MODE)) return;
    const auto letter = static_cast<std::uint8_t>(sym);
    // Ctrl keeps the low five bits: 'c' is 0x63 and becomes 0x03.
    out.push_back(InputEvent::Char(Held(Modifier::Ctrl) ? letter & 0x1F : letter));
  }
}

void WindowInput::OnModifierKey(const SDL_KeyboardEvent& key, Modifier m, std::vector<InputEvent>& out) {
  if (key.state == SDL_PRESSED) {
    // A held key repeats, and only its first press counts. SDL also calls a
    // press a repeat when it dropped the release before it, so a "repeat"
    // of a key that was let go is a press.
    if (!key.repeat || !Held(m)) {
      held_ = static_cast<std::uint16_t>(held_ | (1u << static_cast<int>(m)));
      out.push_back(InputEvent::Press(m));
    }
    // Insert toggles its bit and is a key with a scan code as well.
    if (m == Modifier::Insert) out.push_back(InputEvent::ScanCode(*ScanOf(SDLK_INSERT)));
  } else if (Held(m)) {
    // A release that Reconcile has already reported finds the bit clear and adds nothing.
    SetHeld(m, false, out);
  }
}

void WindowInput::SetHeld(Modifier m, bool held, std::vector<InputEvent>& out) {
  if (Held(m) == held) return;
  // The bit is known to differ from the wanted state here, so flipping it sets it.
  held_ = static_cast<std::uint16_t>(held_ ^ (1u << static_cast<int>(m)));
  out.push_back(held ? InputEvent::Press(m) : InputEvent::Release(m));
}

// Brings Shift, Ctrl and Alt in line with the moment's; the key of the event
// itself changes its own state afterwards.
void WindowInput::Reconcile(Uint16 held, std::optional<Modifier> except, std::vector<InputEvent>& out) {
  const bool shiftKey = except == Modifier::LeftShift || except == Modifier::RightShift;
  // The moment's Shift bits cover both sides, so an event of either Shift key leaves both alone.
  if (!shiftKey) {
    if ((held & KMOD_SHIFT) == 0) {
      SetHeld(Modifier::LeftShift, false, out);
      SetHeld(Modifier::RightShift, false, out);
    } else if (!Held(Modifier::LeftShift) && !Held(Modifier::RightShift)) {
      // The moment as handed in does not tell the sides apart, so the left key stands in when
      // neither is held.
      SetHeld(Modifier::LeftShift, true, out);
    }
  }
  if (except != Modifier::Ctrl) SetHeld(Modifier::Ctrl, (held & KMOD_CTRL) != 0, out);
  if (except != Modifier::Alt) SetHeld(Modifier::Alt, (held & KMOD_ALT) != 0, out);
}

}  // namespace rundomat
