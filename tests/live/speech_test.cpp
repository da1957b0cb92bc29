#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "auswertung/live/audio_outputs.hpp"
#include "auswertung/live/espeak_voice.hpp"
#include "auswertung/live/lap_call.hpp"
#include "auswertung/live/speech_queue.hpp"
#include "tests/support/files.hpp"

namespace rundomat::live {
namespace {

using namespace std::chrono_literals;

TEST(LapCallText, SaysNameLapAndTimeToTheHundredth) {
  struct Case {
    std::string name;
    std::uint64_t lap;
    double time;
    bool best;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"Anna", 3, 12.34, false, "Anna, Runde 3, 12 Komma 34"},
      {"Anna", 4, 11.2, true, "Anna, Runde 4, 11 Komma 20, neue Bestzeit"},
      {"Bert", 1, 12.345, false, "Bert, Runde 1, 12 Komma 35"},  // half a hundredth rounds up
      {"Bert", 2, 12.344, false, "Bert, Runde 2, 12 Komma 34"},
      {"Bert", 5, 9.999, false, "Bert, Runde 5, 10 Komma 00"},
      {"Bert", 6, 7.05, false, "Bert, Runde 6, 7 Komma 05"},
      {"", 1, 3.5, false, "Runde 1, 3 Komma 50"},
      {"Cem", 2, -86390.5, false, "Cem, Runde 2, minus 86390 Komma 50"},  // a lap over midnight
  };
  for (const Case& c : cases) EXPECT_EQ(LapCallText(c.name, c.lap, c.time, c.best), c.said);
}

std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The samples of a 16-bit mono WAV file as written by the output, or of
// espeak-ng's own program writing one to its standard output.
std::string Samples(const std::string& wave) {
  const std::size_t data = wave.find("data");
  return data == std::string::npos ? std::string() : wave.substr(data + 8);
}

std::string EspeakProgramSamples(const std::string& text) {
  const std::string command = "espeak-ng -v de --stdout \"" + text + "\"";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string wave;
  char buffer[4096];
  for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) wave.append(buffer, n);
  if (pipe != nullptr) ::pclose(pipe);
  return Samples(wave);
}

TEST(SpeechQueue, OneCallAtATimeAndABurstKeepsOnlyTheNewestWaiting) {
  rundomat::testing::TemporaryFolder folder;
  std::string problem;
  std::unique_ptr<Voice> voice = MakeGermanVoice(problem);
  ASSERT_TRUE(voice) << problem;
  SpeechQueue queue(std::move(voice), MakeWaveFilesOutput(folder.path()), 2);
  queue.Say("Anna, Runde 1, 12 Komma 34");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(folder.path() / "0001.wav") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  // While the first call is being spoken, nine more laps come in.
  for (int lap = 2; lap <= 10; ++lap) queue.Say("Anna, Runde " + std::to_string(lap) + ", 12 Komma 34");
  queue.WaitUntilQuiet();
  const std::vector<std::string> expected = {
      "0001.wav\tAnna, Runde 1, 12 Komma 34",
      "0002.wav\tAnna, Runde 9, 12 Komma 34",
      "0003.wav\tAnna, Runde 10, 12 Komma 34",
  };
  EXPECT_EQ(Lines(folder.path() / "ansagen.txt"), expected);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "0004.wav"));

  // What was written is espeak-ng's German voice saying that text: the first
  // call is exactly what espeak-ng's own program makes of it. Later calls are
  // only measured: the voice's state carries over from the call before.
  for (const char* later : {"0002.wav", "0003.wav"}) {
    EXPECT_GT(Samples(rundomat::testing::ReadBytes(folder.path() / later)).size(), 2u * 22050u) << later;
  }
  const std::string spoken = Samples(rundomat::testing::ReadBytes(folder.path() / "0001.wav"));
  // Compared as a whole; a failure shows the lengths, not the bytes.
  const std::string expectedSamples = EspeakProgramSamples("Anna, Runde 1, 12 Komma 34");
  EXPECT_EQ(spoken.size(), expectedSamples.size());
  EXPECT_TRUE(spoken == expectedSamples);
}

}  // namespace
}  // namespace rundomat::live
