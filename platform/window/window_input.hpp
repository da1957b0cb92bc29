#pragma once
// SDL's key and text events as the console's input events, apart from the
// window's I/O so that a table can test them. Letters come from the key
// events in lower case, since the console applies its own status byte; every
// other character comes from the text events, in code page 437.
//
// Shift, Ctrl and Alt reach the console as presses and releases. SDL alone
// cannot be trusted with them when keys come fast: it takes a release for
// the start of a key repeat when a press of the same key waits anywhere in
// its queue within 2 ms, and drops it, so a "g" right after a "G" would find
// Shift still held. The X event of each key carries the modifiers held at its
// own moment; the window hands them in before SDL's event for that key, and
// the translator brings the console's modifiers in line with them first.

#include <SDL_events.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.hpp"

namespace rundomat {

// What an event asks of the window besides the console's events.
struct WindowInputActions {
  int refused = 0;                // typed characters without a form in a text, one beep each
  bool toggleFullScreen = false;  // F11, the window's own key
};

class WindowInput {
 public:
  // The modifiers (KMOD_SHIFT, KMOD_CTRL, KMOD_ALT bits) held at the X event
  // from which SDL makes its next key event.
  void KeyMoment(Uint16 held) { moment_ = held; }

  // Appends the console's events of one SDL event; events that are no key or
  // text only settle a waiting keypad key.
  void Feed(const SDL_Event& e, std::vector<InputEvent>& out, WindowInputActions& actions);

  // Whether the keypad gives digits or cursor keys is the X server's Num
  // Lock, which SDL's key events do not reliably show; a digit comes as a
  // text event right after its key, so a keypad key is held back and counts
  // as its cursor key (7 is Home, 0 is Insert ...) when no text follows.
  // Settles it; called once the events at hand are read.
  void Settle(std::vector<InputEvent>& out);

 private:
  void OnKey(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out, WindowInputActions& actions);
  void Translate(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out);
  void OnModifierKey(const SDL_KeyboardEvent& key, Modifier m, std::vector<InputEvent>& out);
  void Reconcile(Uint16 held, std::optional<Modifier> except, std::vector<InputEvent>& out);
  void SetHeld(Modifier m, bool held, std::vector<InputEvent>& out);
  bool Held(Modifier m) const { return (held_ >> static_cast<int>(m)) & 1u; }

  std::optional<SDL_KeyboardEvent> keypadKey_;
  std::optional<Uint16> moment_;
  std::uint16_t held_ = 0;  // one bit per Modifier, as the console was told
};

}  // namespace rundomat
