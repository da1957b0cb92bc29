#pragma once
// Spoken lap calls, one at a time. A call that comes while another is spoken
// waits; when calls come faster than they can be spoken, the oldest waiting
// routine call is dropped, so the calls heard are never far behind the race.
// News (a best lap, the winner) is never dropped and goes before routine, in
// the order it came. The race's end drops the routine calls still waiting:
// heard after the winner they would tell laps of a race already decided.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rundomat::auswertung::live {

// One call as sound.
struct Utterance {
  std::string text;
  std::vector<std::int16_t> samples;
  int sampleRate = 0;
};

// Where the sound goes; Play returns when it has been heard.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void Play(const Utterance& utterance) = 0;
};

// Turns text into sound; used from one thread only.
class Voice {
 public:
  virtual ~Voice() = default;
  virtual Utterance Render(const std::string& text) = 0;
  virtual int SampleRate() const = 0;
};

enum class CallKind { kRoutine, kNews, kEnd };

class SpeechQueue {
 public:
  // `waitingCalls`: the routine calls that may wait.
  SpeechQueue(std::unique_ptr<Voice> voice, std::unique_ptr<AudioOutput> output, std::size_t waitingCalls = 2);
  // Finishes the call being spoken; waiting ones are dropped.
  ~SpeechQueue();
  SpeechQueue(const SpeechQueue&) = delete;
  SpeechQueue& operator=(const SpeechQueue&) = delete;

  void Say(std::string text, CallKind kind = CallKind::kRoutine);
  // Returns once nothing is spoken and nothing waits.
  void WaitUntilQuiet();

 private:
  struct Waiting {
    std::string text;
    CallKind kind;
  };
  void Speak();

  std::unique_ptr<Voice> voice_;
  std::unique_ptr<AudioOutput> output_;
  std::size_t waitingCalls_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Waiting> waiting_;
  bool speaking_ = false;
  bool ending_ = false;
  std::thread speaker_;
};

}  // namespace rundomat::auswertung::live
