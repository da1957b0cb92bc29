#pragma once
// The German voice of espeak-ng, rendered into memory so that the sound can
// go to any output.

#include <memory>
#include <string>

#include "auswertung/live/speech_queue.hpp"

namespace rundomat::auswertung::live {

// Faster than espeak-ng's 175, so that more laps of a fast race get their
// call; still clear for a name and a time.
inline constexpr int kWordsPerMinute = 220;

// The voice, or nullptr with the reason in `problem` when espeak-ng or its
// German voice cannot be loaded. espeak-ng keeps one state per process: make
// one voice at a time.
std::unique_ptr<Voice> MakeGermanVoice(std::string& problem);

}  // namespace rundomat::auswertung::live
