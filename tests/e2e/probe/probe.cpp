// rundomat_probe: draws a known picture through the console layer on a real
// platform, and writes what the end-to-end scripts compare with the real
// screen, lights, keys and sound.
//
//   rundomat_probe window|terminal [--text] [--flags HEX] [--tone HZ,DURATION]
//                  [--dump PREFIX] [--keys FILE] [--ready FILE]
//                  [--poll-check FILE] [--wait-key] [--update PREFIX]
//                  [--fail] [--seconds N]
//
// --dump writes PREFIX.ppm (the model's pixels: the 640x480 plane, or the
// 640x400 of the text screen) and PREFIX.txt (the grid as UTF-8, a line a row).
// --keys appends every PollKey result as hex bytes, one line a key.
// --ready is written once the picture has been shown.
// --poll-check writes, for passes that read the clock and then poll without
// a key, the mean milliseconds of a pass and the share of passes that found a
// new hundredth; then, for two passes that poll and then read only the time
// of day, as stop mode does, the share that found it turned and the latest
// of them in seconds after the half second (where the rounded text turns).
// --wait-key then waits in Pause(0) until a key is pressed (the key stays for
// PollKey), so signals and keys must wake a long wait.
// --update then changes a few cells and a circle, dumps that frame as --dump
// does, shows it and writes PREFIX.ready: the window must redraw just them.
// --fail then calls MoveCursor(0): the console's error report ends the probe.
// Without --seconds the probe runs until a signal or a closed window ends it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "platform/cp437.hpp"
#include "platform/font.hpp"
#include "platform/terminal/terminal_platform.hpp"
#include "platform/window/window_platform.hpp"

namespace rundomat {
namespace {

using Clock = std::chrono::steady_clock;

// The standard PC colours, written out here again so that the probe is an
// independent judge of the window's palette.
constexpr std::uint32_t kExpectedColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct Options {
  std::string platform;
  bool text = false;
  std::optional<int> flags;
  std::optional<std::pair<int, float>> tone;
  std::string dump, keys, ready, pollCheck, update;
  std::optional<double> seconds;
  bool waitKey = false;
  bool fail = false;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "rundomat_probe: " << problem
            << "\nusage: rundomat_probe window|terminal [--text] [--flags HEX] [--tone HZ,DURATION]"
               " [--dump PREFIX] [--keys FILE] [--ready FILE] [--poll-check FILE] [--wait-key] [--fail]"
               " [--seconds N]\n";
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  if (argc < 2) Usage("no platform given");
  o.platform = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--text") {
      o.text = true;
    } else if (arg == "--flags") {
      o.flags = std::stoi(value(), nullptr, 16);
    } else if (arg == "--tone") {
      const std::string v = value();
      const auto comma = v.find(',');
      if (comma == std::string::npos) Usage("--tone needs HZ,DURATION");
      o.tone = {std::stoi(v.substr(0, comma)), std::stof(v.substr(comma + 1))};
    } else if (arg == "--dump") {
      o.dump = value();
    } else if (arg == "--keys") {
      o.keys = value();
    } else if (arg == "--ready") {
      o.ready = value();
    } else if (arg == "--update") {
      o.update = value();
    } else if (arg == "--poll-check") {
      o.pollCheck = value();
    } else if (arg == "--wait-key") {
      o.waitKey = true;
    } else if (arg == "--fail") {
      o.fail = true;
    } else if (arg == "--seconds") {
      o.seconds = std::stod(value());
    } else {
      Usage("unknown argument " + std::string(arg));
    }
  }
  return o;
}

std::unique_ptr<Platform> OpenPlatform(const std::string& word) {
  std::string error;
  std::unique_ptr<Platform> platform;
  if (word == "window") {
    platform = OpenWindowPlatform(error);
  } else if (word == "terminal") {
    platform = OpenTerminalPlatform(error);
  } else {
    Usage("no platform " + word);
  }
  if (!platform) {
    std::cerr << "rundomat_probe: " << error << '\n';
    std::exit(3);
  }
  return platform;
}

// Text in several colours, a filled circle, an outline cut by the screen's
// edge, and characters outside ASCII.
void DrawGraphicsPicture() {
  SetGraphicsScreen();
  for (int colour = 1; colour <= 15; ++colour) {
    MoveCursor(colour, 2 * colour);
    SetColour(colour);
    WriteText("Farbe " + std::to_string(colour));
  }
  SetColour(14);
  MoveCursor(17, 1);
  WriteLine("Konfigurationsmenü ╔═╗ Ärger"_cp);
  MoveCursor(30, 70);
  WriteText("Zeile 30");
  DrawCircle(400, 300, 90, 12);
  FloodFill(400, 300, 12, 12);
  DrawCircle(620, 420, 60, 10);
}

void DrawTextPicture() {
  SetTextScreen();
  for (int colour = 1; colour <= 15; ++colour) {
    MoveCursor(colour, 3 * colour);
    SetColour(colour);
    WriteText("Farbe " + std::to_string(colour));
  }
  SetColour(7);
  MoveCursor(20, 1);
  WriteLine("Auf Wiedersehen ░▒▓█ äöü ß"_cp);
  MoveCursor(25, 60);
  WriteText("Zeile 25");
}

// A few cells and a circle of the graphics picture changed, as a lap changes
// a column of the board.
void UpdateGraphicsPicture() {
  SetColour(10);
  MoveCursor(12, 30);
  WriteText("Runde 7");
  MoveCursor(2, 4);
  WriteText("x");
  DrawCircle(100, 400, 20, 13);
}

void WritePixels(std::ofstream& out, const ScreenFrame& frame) {
  const int height = frame.mode == ScreenMode::Graphics ? kPixelHeight : kTextRows * kCellHeight;
  out << "P6\n" << kPixelWidth << ' ' << height << "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < kPixelWidth; ++x) {
      const std::uint32_t rgb = kExpectedColours[frame.pixel(x, y) & 15];
      out.put(static_cast<char>(rgb >> 16)).put(static_cast<char>(rgb >> 8)).put(static_cast<char>(rgb));
    }
  }
}

void Dump(const std::string& prefix) {
  const ScreenFrame& frame = CurrentFrame();
  std::ofstream pixels(prefix + ".ppm", std::ios::binary);
  WritePixels(pixels, frame);
  std::ofstream grid(prefix + ".txt", std::ios::binary);
  for (int row = 1; row <= frame.rows(); ++row) {
    std::string cp437;
    for (int column = 1; column <= kColumns; ++column) cp437 += static_cast<char>(frame.at(row, column).ch);
    grid << Cp437ToUtf8(cp437) << '\n';
  }
}

void WriteLineTo(const std::string& path, const std::string& line) {
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
}

std::string Hex(const std::string& key) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : key) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

void CheckPolling(const std::string& path) {
  constexpr int kPasses = 100;
  int fresh = 0;
  float last = ClockSeconds();
  PollKey();
  const auto start = Clock::now();
  for (int i = 0; i < kPasses; ++i) {
    const float now = ClockSeconds();
    if (now != last) ++fresh;
    last = now;
    PollKey();
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kPasses;

  constexpr int kTimeOfDayPasses = 2;
  int turned = 0;
  double latest = 0;
  std::string shown = TimeText();
  for (int i = 0; i < kTimeOfDayPasses; ++i) {
    PollKey();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const double fraction = std::chrono::duration<double>(since % std::chrono::seconds(1)).count();
    latest = std::max(latest, fraction >= 0.5 ? fraction - 0.5 : fraction + 0.5);
    const std::string now = TimeText();
    if (now != shown) ++turned;
    shown = now;
  }
  WriteLineTo(path, std::to_string(ms) + " " + std::to_string(static_cast<double>(fresh) / kPasses) + " " +
                        std::to_string(static_cast<double>(turned) / kTimeOfDayPasses) + " " + std::to_string(latest));
}

int Run(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  Font font;
  try {
    font = Font::LoadHex(Font::DefaultPath());
  } catch (const std::exception& e) {
    std::cerr << "rundomat_probe: " << e.what() << '\n';
    return 3;
  }
  const std::unique_ptr<Platform> platform = OpenPlatform(o.platform);
  StartConsole(*platform, font);

  if (o.text) {
    DrawTextPicture();
  } else {
    DrawGraphicsPicture();
  }
  if (o.flags) SetKeyboardFlags(static_cast<std::uint8_t>(*o.flags));
  if (o.tone) Tone(o.tone->first, o.tone->second);
  if (!o.dump.empty()) Dump(o.dump);
  // The first poll shows the frame.
  PollKey();
  if (!o.pollCheck.empty()) CheckPolling(o.pollCheck);
  if (!o.ready.empty()) WriteLineTo(o.ready, "ready");
  if (o.waitKey) Pause(0);
  if (!o.update.empty()) {
    UpdateGraphicsPicture();
    Dump(o.update);
    PollKey();  // shows the frame: the last one went out before the wait
    WriteLineTo(o.update + ".ready", "ready");
  }
  if (o.fail) MoveCursor(0, 1);

  const auto start = Clock::now();
  while (!o.seconds || std::chrono::duration<double>(Clock::now() - start).count() < *o.seconds) {
    const std::string key = PollKey();
    if (!key.empty() && !o.keys.empty()) WriteLineTo(o.keys, Hex(key));
  }
  EndProgram();
}

}  // namespace
}  // namespace rundomat

int main(int argc, char** argv) { return rundomat::Run(argc, argv); }
