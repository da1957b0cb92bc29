#pragma once
// The German voice of espeak-ng, rendered into memory so that the sound can
// go to any output.

#include <memory>
#include <string>

#include "auswertung/live/speech_queue.hpp"

namespace rundomat::live {

// The voice, or nullptr with the reason in `problem` when espeak-ng or its
// German voice cannot be loaded. espeak-ng keeps one state per process: make
// one voice at a time.
std::unique_ptr<Voice> MakeGermanVoice(std::string& problem);

}  // namespace rundomat::live
