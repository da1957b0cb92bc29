#include "platform/window/window_input.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace rundomat {
namespace {

using Events = std::vector<InputEvent>;
using E = InputEvent;

SDL_Event Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool press = true, bool repeat = false) {
  SDL_Event e{};
  e.key.type = press ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = press ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}
SDL_Event Up(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return Key(sym, mod, false); }
SDL_Event Repeat(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return Key(sym, mod, true, true); }

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.text.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event Other() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  return e;
}

// The modifiers of the X event that the next key event comes from.
struct Moment {
  Uint16 held;
};
using Step = std::variant<SDL_Event, Moment>;

struct Result {
  Events events;
  int refused = 0;
  int fullScreenToggles = 0;
};

// Feeds the steps as the window does and settles at the end, as after the
// events at hand are read.
Result Translate(const std::vector<Step>& steps) {
  WindowInput input;
  Result r;
  for (const Step& step : steps) {
    if (const auto* m = std::get_if<Moment>(&step)) {
      input.KeyMoment(m->held);
      continue;
    }
    WindowInputActions actions;
    input.Feed(std::get<SDL_Event>(step), r.events, actions);
    r.refused += actions.refused;
    r.fullScreenToggles += actions.toggleFullScreen ? 1 : 0;
  }
  input.Settle(r.events);
  return r;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  Events expected;
  int refused = 0;
  int fullScreenToggles = 0;
};

const Case kCases[] = {
    // The console turns letters by its own status byte, so Shift and Caps
    // Lock must not reach them here.
    {"g", {Key(SDLK_g)}, {E::Char('g')}},
    {"g with SDL's shift", {Key(SDLK_g, KMOD_LSHIFT)}, {E::Char('g')}},
    {"g with caps lock", {Key(SDLK_g, KMOD_CAPS)}, {E::Char('g')}},
    {"g released", {Up(SDLK_g)}, {}},
    {"g repeating", {Repeat(SDLK_g)}, {E::Char('g')}},
    {"ctrl c", {Key(SDLK_LCTRL), Key(SDLK_c, KMOD_LCTRL)}, {E::Press(Modifier::Ctrl), E::Char(0x03)}},
    {"altgr q (comes as text)", {Key(SDLK_q, KMOD_RALT), Text("@")}, {E::Char('@')}},
    {"umlaut key (comes as text)", {Key(0xE4), Text("\u00E4")}, {E::Char(0x84)}},
    {"enter, keypad enter, backspace, tab, escape",
     {Key(SDLK_RETURN), Key(SDLK_KP_ENTER), Key(SDLK_BACKSPACE), Key(SDLK_TAB), Key(SDLK_ESCAPE)},
     {E::Char(0x0D), E::Char(0x0D), E::Char(0x08), E::Char(0x09), E::Char(0x1B)}},
    {"F1, F10, F12, page down, delete",
     {Key(SDLK_F1), Key(SDLK_F10), Key(SDLK_F12), Key(SDLK_PAGEDOWN), Key(SDLK_DELETE)},
     {E::ScanCode(0x3B), E::ScanCode(0x44), E::ScanCode(0x86), E::ScanCode(0x51), E::ScanCode(0x53)}},
    {"shift pressed, held, released",
     {Key(SDLK_LSHIFT), Repeat(SDLK_LSHIFT, KMOD_LSHIFT), Up(SDLK_LSHIFT)},
     {E::Press(Modifier::LeftShift), E::Release(Modifier::LeftShift)}},
    {"right shift released unpressed", {Up(SDLK_RSHIFT)}, {}},
    {"right ctrl, right alt", {Key(SDLK_RCTRL), Key(SDLK_RALT)}, {E::Press(Modifier::Ctrl), E::Press(Modifier::Alt)}},
    {"the lock keys",
     {Key(SDLK_CAPSLOCK), Up(SDLK_CAPSLOCK), Key(SDLK_NUMLOCKCLEAR), Key(SDLK_SCROLLLOCK), Up(SDLK_SCROLLLOCK)},
     {E::Press(Modifier::CapsLock), E::Release(Modifier::CapsLock), E::Press(Modifier::NumLock),
      E::Press(Modifier::ScrollLock), E::Release(Modifier::ScrollLock)}},
    // Insert toggles its bit and is a key with a scan code as well.
    {"insert pressed, repeating, released",
     {Key(SDLK_INSERT), Repeat(SDLK_INSERT), Up(SDLK_INSERT)},
     {E::Press(Modifier::Insert), E::ScanCode(0x52), E::ScanCode(0x52), E::Release(Modifier::Insert)}},

    // The keypad: a digit comes as text after its key, a cursor key does not.
    {"keypad 7 with its digit", {Key(SDLK_KP_7), Text("7")}, {E::Char('7')}},
    {"keypad 7 alone is Home", {Key(SDLK_KP_7)}, {E::ScanCode(0x47)}},
    {"keypad 7 settled by the next key",
     {Key(SDLK_KP_7), Up(SDLK_KP_7), Key(SDLK_g)},
     {E::ScanCode(0x47), E::Char('g')}},
    {"keypad 7 settled by another event", {Key(SDLK_KP_7), Other()}, {E::ScanCode(0x47)}},
    {"keypad 0 alone is Insert", {Key(SDLK_KP_0)}, {E::Press(Modifier::Insert), E::ScanCode(0x52)}},
    {"keypad period alone is Delete", {Key(SDLK_KP_PERIOD)}, {E::ScanCode(0x53)}},

    // F11 is the window's own.
    {"F11 toggles full screen", {Key(SDLK_F11), Up(SDLK_F11)}, {}, 0, 1},
    {"F11 held toggles once", {Key(SDLK_F11), Repeat(SDLK_F11), Up(SDLK_F11)}, {}, 0, 1},

    // Text: code page 437, but letters, which came with their keys.
    {"text in code page 437",
     {Text("1@\u00C4\u00DF\u00B0")},
     {E::Char('1'), E::Char('@'), E::Char(0x8E), E::Char(0xE1), E::Char(0xF8)}},
    {"letters in text come with their keys", {Text("a1\u00FCb")}, {E::Char('1'), E::Char(0x81)}},
    {"no CP437 form: refused", {Text("\u20AC")}, {}, 1},
    {"no UTF-8: refused", {Text("\xFF")}, {}, 1},
    // Pictures that code page 437 keeps in its control bytes: "♪" is 0x0D,
    // the byte of Enter; "☺" 0x01, "→" 0x1A, "◘" 0x08, Backspace's.
    {"control pictures: refused", {Text("\u266A\u263A\u2192\u25D8")}, {}, 4},

    // "G" then "g" sent with no time between them, as X delivers them:
    // Shift down, g down, Shift up, g up, g down, g up. SDL drops the two
    // releases (it sees presses of the same keys in its queue) and calls the
    // second g a repeat, with its Shift still held; the X events say better.
    {"a g right after a G, SDL's view alone",
     {Key(SDLK_LSHIFT), Key(SDLK_g, KMOD_LSHIFT), Repeat(SDLK_g, KMOD_LSHIFT)},
     {E::Press(Modifier::LeftShift), E::Char('g'), E::Char('g')}},
    {"a g right after a G, with each X event's moment",
     {Moment{KMOD_NONE}, Key(SDLK_LSHIFT), Moment{KMOD_SHIFT}, Key(SDLK_g, KMOD_LSHIFT), Moment{KMOD_SHIFT},
      Moment{KMOD_NONE}, Moment{KMOD_NONE}, Repeat(SDLK_g, KMOD_LSHIFT)},
     {E::Press(Modifier::LeftShift), E::Char('g'), E::Release(Modifier::LeftShift), E::Char('g')}},
    // ... and the next G: its Shift comes as a repeat of a key held in SDL's
    // view, but it had been let go.
    {"the G after them",
     {Moment{KMOD_NONE}, Key(SDLK_LSHIFT), Moment{KMOD_SHIFT}, Key(SDLK_g, KMOD_LSHIFT), Moment{KMOD_NONE},
      Repeat(SDLK_g, KMOD_LSHIFT), Moment{KMOD_NONE}, Repeat(SDLK_LSHIFT, KMOD_LSHIFT), Moment{KMOD_SHIFT},
      Repeat(SDLK_g, KMOD_LSHIFT)},
     {E::Press(Modifier::LeftShift), E::Char('g'), E::Release(Modifier::LeftShift), E::Char('g'),
      E::Press(Modifier::LeftShift), E::Char('g')}},
    {"a late release of SDL's changes nothing",
     {Moment{KMOD_NONE}, Key(SDLK_RSHIFT), Moment{KMOD_NONE}, Key(SDLK_g), Moment{KMOD_SHIFT}, Up(SDLK_RSHIFT)},
     {E::Press(Modifier::RightShift), E::Release(Modifier::RightShift), E::Char('g')}},
    {"ctrl of the moment",
     {Moment{KMOD_CTRL}, Key(SDLK_c), Moment{KMOD_NONE}, Key(SDLK_c, KMOD_LCTRL)},
     {E::Press(Modifier::Ctrl), E::Char(0x03), E::Release(Modifier::Ctrl), E::Char('c')}},
    {"alt of the moment",
     {Moment{KMOD_ALT}, Key(SDLK_x), Moment{KMOD_NONE}, Up(SDLK_x)},
     {E::Press(Modifier::Alt), E::Char('x'), E::Release(Modifier::Alt)}},
    {"a moment counts for the next key event only",
     {Moment{KMOD_SHIFT}, Key(SDLK_g), Key(SDLK_h)},
     {E::Press(Modifier::LeftShift), E::Char('g'), E::Char('h')}},
};

TEST(WindowInput, TurnsSdlEventsIntoTheConsolesEvents) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Result r = Translate(c.steps);
    EXPECT_EQ(r.events, c.expected);
    EXPECT_EQ(r.refused, c.refused);
    EXPECT_EQ(r.fullScreenToggles, c.fullScreenToggles);
  }
}

}  // namespace
}  // namespace rundomat
