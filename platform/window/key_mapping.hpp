#pragma once
// SDL's key and text events as the console's input events. Letters come from
// the key events in lower case, since the console applies its own status byte;
// every other character comes from the text events, in code page 437.

#include <SDL_events.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace rundomat {

// Appends the events of one key press or release (F11 is the window's own and
// is not handled here). The keypad's digit keys give nothing here: see below.
void MapKey(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out);

// The cursor key of a keypad key (7 is Home, 0 is Insert ...). Whether the
// keypad gives digits or cursor keys is the X server's Num Lock, which SDL's
// key events do not reliably show; a digit comes as a text event right
// after its key, so the cursor key counts only when no text follows.
std::optional<SDL_Keycode> KeypadCursorKey(SDL_Keycode sym);

// Appends the characters of typed text that are no letters a-z/A-Z (those
// came with their keys) and that code page 437 has; others give nothing.
void MapText(std::string_view utf8, std::vector<InputEvent>& out);

}  // namespace rundomat
