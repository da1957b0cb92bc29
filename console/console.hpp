#pragma once
// The console services on which the whole program rests: screens and text,
// field patterns, keyboard, clock, line input, pauses, tones, graphics, the
// keyboard status byte, random numbers, file channels and the error report.
// Texts are CP437 byte strings. There is one console state for the run.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/font.hpp"
#include "platform/platform.hpp"

namespace rundomat {

// Binds the console to a platform and a font and resets every console state
// (screen, keyboard, channels, random generator) to the program start. The
// status byte's lock bits take the platform's lock states.
void StartConsole(Platform& platform, const Font& font);
// The frame as the console holds it now (for tests and backends).
const ScreenFrame& CurrentFrame();
// The keyboard status byte as it stands.
std::uint8_t KeyboardFlags();

// Screens and text.
void SetGraphicsScreen();
void SetTextScreen();
void ClearScreen();
void MoveCursor(int row, std::optional<int> column = std::nullopt);
void SetColour(int colour);
void WriteText(std::string_view text);
void WriteLine(std::string_view text = {});
void WriteZoned(std::string_view text);
void WriteFormatted(std::string_view pattern, std::initializer_list<float> values);

// Keyboard and clock.
std::string PollKey();
float ClockSeconds();
std::string DateText();
std::string TimeText();
[[noreturn]] void EndProgram();

// Line input.
float PromptNumber(std::string_view prompt);
std::string PromptText(std::string_view prompt);

// Time, sound, graphics, keyboard status byte, random numbers.
void Pause(std::int32_t seconds);
void Tone(int frequency, float duration);
void DrawCircle(int x, int y, float radius, int colour);
void FloodFill(int x, int y, int fill, int border);
void SetKeyboardFlags(std::uint8_t value);
void SeedRandom(double seed);
float Random();

// File channels.
void OpenOutputFile(std::string_view path, int channel, int bufferSize);
void WriteToFile(int channel, std::initializer_list<std::string_view> texts);
void WriteFormatted(int channel, std::string_view pattern, std::initializer_list<float> values);
void CloseAllFiles();

}  // namespace rundomat
