#pragma once
// Square-wave tones through SDL audio, shared by the window and the terminal.
// Where no audio device can be opened it stays silent and the program goes on;
// where no sound can exist at all (no playback device node, no sound server,
// none named in the environment) it does not even load SDL.

#include <memory>

namespace rundomat {

class TonePlayer {
 public:
  TonePlayer();
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  bool available() const;
  // Starts a square wave at once, ending by itself after `seconds`; a new
  // tone replaces one still sounding; frequency 0 or seconds 0 is silence.
  void Start(int frequency, double seconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rundomat
