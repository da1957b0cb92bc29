#pragma once
// The two places a call's sound can go: the sound device, or WAV files in a
// folder, written at the pace of speaking so that the calls keep the timing
// they would have on a loudspeaker.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "auswertung/live/speech_queue.hpp"

namespace rundomat::auswertung::live {

// The sound device at the voice's sample rate. Where there is none, `notice`
// is told once and the calls stay silent.
std::unique_ptr<AudioOutput> MakeDeviceOutput(int sampleRate, const std::function<void(const std::string&)>& notice);

// Call N as NNNN.wav in `folder`, numbered on after the highest already
// there, and a line "NNNN.wav<TAB>text" appended to its ansagen.txt once the
// call has been heard. nullptr and the reason in `problem` (German) when the
// folder cannot be written.
std::unique_ptr<AudioOutput> MakeWaveFilesOutput(const std::filesystem::path& folder, std::string& problem);

}  // namespace rundomat::auswertung::live
