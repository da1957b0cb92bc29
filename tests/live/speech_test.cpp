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

namespace rundomat::auswertung::live {
namespace {

using namespace std::chrono_literals;
using enum analysis::Lane;

TEST(CallsFor, RoutineLapsShortNewsForTheBestAndTheWinner) {
  struct Case {
    LineNews news;
    std::vector<std::pair<std::string, CallKind>> said;
  };
  const auto lap = [](std::string name, analysis::Lane lane, double time, bool best) {
    return LineNews{CountedLap{lane, std::move(name), 7, time, best}, std::nullopt};
  };
  const auto routine = CallKind::kRoutine;
  const auto news = CallKind::kNews;
  const auto end = CallKind::kEnd;
  // The line that brings a lane to the lap target brings its lap and the end.
  const auto deciding = [](double time, bool best) {
    return LineNews{CountedLap{kOne, "Anna", 20, time, best}, RaceEnd{kOne, "Anna"}};
  };
  const std::vector<Case> cases = {
      {lap("Anna", kOne, 12.34, false), {{"Anna, 12 Komma 34", routine}}},
      {lap("Anna", kOne, 11.2, true), {{"Anna, neue Bestzeit, 11 Komma 20", news}}},
      {lap("Bert", kTwo, 12.345, false), {{"Bert, 12 Komma 35", routine}}},  // half a hundredth rounds up
      {lap("Bert", kTwo, 12.344, false), {{"Bert, 12 Komma 34", routine}}},
      {lap("Bert", kTwo, 9.999, false), {{"Bert, 10 Komma 00", routine}}},
      {lap("Bert", kTwo, 7.05, false), {{"Bert, 7 Komma 05", routine}}},
      {lap("", kTwo, 3.5, false), {{"Bahn 2, 3 Komma 50", routine}}},
      {lap("Cem", kOne, -86390.5, false), {{"Cem, minus 86390 Komma 50", routine}}},  // a lap over midnight
      {LineNews{std::nullopt, RaceEnd{kTwo, "Bert"}}, {{"Bert gewinnt", end}}},
      {LineNews{std::nullopt, RaceEnd{kOne, ""}}, {{"Bahn 1 gewinnt", end}}},
      {deciding(2.1, false), {{"Anna, 2 Komma 10", news}, {"Anna gewinnt", end}}},
      {deciding(1.9, true), {{"Anna, neue Bestzeit, 1 Komma 90", news}, {"Anna gewinnt", end}}},
      {LineNews{std::nullopt, RaceEnd{}}, {}},  // a race without a lap has no winner
      {LineNews{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, CallKind>> said;
    for (const Call& call : CallsFor(c.news)) said.emplace_back(call.text, call.kind);
    EXPECT_EQ(said, c.said);
  }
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
  const std::string command = "espeak-ng -v de -s " + std::to_string(kWordsPerMinute) + " --stdout \"" + text + "\"";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string wave;
  char buffer[4096];
  for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) wave.append(buffer, n);
  if (pipe != nullptr) ::pclose(pipe);
  return Samples(wave);
}

TEST(SpeechQueue, OneCallAtATimeABurstKeepsTheNewestRoutineAndAllNews) {
  rundomat::testing::TemporaryFolder folder;
  std::string problem;
  std::unique_ptr<Voice> voice = MakeGermanVoice(problem);
  ASSERT_TRUE(voice) << problem;
  SpeechQueue queue(std::move(voice), MakeWaveFilesOutput(folder.path(), problem), 2);
  queue.Say("Anna, Runde 1, 12 Komma 34");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(folder.path() / "0001.wav") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  // While the first call is being spoken, nine more laps come in, two of
  // them news: those go first and none is dropped.
  for (int lap = 2; lap <= 10; ++lap) {
    const bool news = lap == 4 || lap == 6;
    queue.Say("Anna, Runde " + std::to_string(lap) + (news ? ", neue Bestzeit" : ", 12 Komma 34"),
              news ? CallKind::kNews : CallKind::kRoutine);
  }
  queue.WaitUntilQuiet();
  const std::vector<std::string> expected = {
      "0001.wav\tAnna, Runde 1, 12 Komma 34",   "0002.wav\tAnna, Runde 4, neue Bestzeit",
      "0003.wav\tAnna, Runde 6, neue Bestzeit", "0004.wav\tAnna, Runde 9, 12 Komma 34",
      "0005.wav\tAnna, Runde 10, 12 Komma 34",
  };
  EXPECT_EQ(Lines(folder.path() / "ansagen.txt"), expected);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "0006.wav"));

  // The race's end while a call is spoken: the deciding lap goes before the
  // winner, the routine laps still waiting are not heard after it, and a lap
  // driven after the finish still is.
  queue.Say("Bert, 3 Komma 00");
  const auto endDeadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(folder.path() / "0006.wav") && std::chrono::steady_clock::now() < endDeadline) {
    std::this_thread::sleep_for(5ms);
  }
  queue.Say("Bert, 3 Komma 10");
  queue.Say("Anna, 2 Komma 10", CallKind::kNews);
  queue.Say("Anna gewinnt", CallKind::kEnd);
  queue.Say("Bert, 2 Komma 90");
  queue.WaitUntilQuiet();
  const std::vector<std::string> ended = {"0006.wav\tBert, 3 Komma 00", "0007.wav\tAnna, 2 Komma 10",
                                          "0008.wav\tAnna gewinnt", "0009.wav\tBert, 2 Komma 90"};
  const std::vector<std::string> index = Lines(folder.path() / "ansagen.txt");
  ASSERT_EQ(index.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(index.begin() + 5, index.end()), ended);

  // What was written is espeak-ng's German voice saying that text: the first
  // call is exactly what espeak-ng's own program makes of it. Later calls are
  // only measured: the voice's state carries over from the call before.
  for (const char* later : {"0002.wav", "0003.wav", "0004.wav", "0005.wav"}) {
    EXPECT_GT(Samples(rundomat::testing::ReadBytes(folder.path() / later)).size(), 22050u) << later;
  }
  const std::string spoken = Samples(rundomat::testing::ReadBytes(folder.path() / "0001.wav"));
  // Compared as a whole; a failure shows the lengths, not the bytes.
  const std::string expectedSamples = EspeakProgramSamples("Anna, Runde 1, 12 Komma 34");
  EXPECT_EQ(spoken.size(), expectedSamples.size());
  EXPECT_TRUE(spoken == expectedSamples);
}

// A folder that already holds calls: the next one goes on after the highest
// number there and its line is appended to the index.
TEST(WaveFilesOutput, GoesOnAfterTheCallsInTheFolder) {
  rundomat::testing::TemporaryFolder folder;
  for (const char* name : {"0003.wav", "0012.wav", "x0099.wav", "0100.txt"}) {
    std::ofstream(folder.path() / name) << "earlier";
  }
  std::ofstream(folder.path() / "ansagen.txt") << "0012.wav\tAnna, 12 Komma 34\n";
  std::string problem;
  std::unique_ptr<AudioOutput> output = MakeWaveFilesOutput(folder.path(), problem);
  ASSERT_TRUE(output) << problem;
  output->Play({"Bert gewinnt", std::vector<std::int16_t>(10, 0), 22050});
  EXPECT_EQ(Lines(folder.path() / "ansagen.txt"),
            (std::vector<std::string>{"0012.wav\tAnna, 12 Komma 34", "0013.wav\tBert gewinnt"}));
  EXPECT_EQ(rundomat::testing::ReadBytes(folder.path() / "0012.wav"), "earlier");
  EXPECT_EQ(rundomat::testing::ReadBytes(folder.path() / "0013.wav").size(), 44u + 20u);
}

TEST(WaveFilesOutput, AFolderThatCannotBeWrittenIsToldAtOnce) {
  rundomat::testing::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "datei";
  std::ofstream(file) << "no folder";
  std::string problem;
  EXPECT_EQ(MakeWaveFilesOutput(file, problem), nullptr);
  EXPECT_EQ(problem, "Ordner " + file.string() + " kann nicht beschrieben werden (kein Ordner)");
}

}  // namespace
}  // namespace rundomat::auswertung::live
