/*
 * Any thread may hand in a call, while a single thread started by the constructor takes calls out,
 * renders them and plays them. The list and both flags are shared under one mutex. One condition
 * variable wakes the speaker as well as those waiting for quiet, hence notify_all.
 */
#include "auswertung/live/speech_queue.hpp"

#include <algorithm>

namespace rundomat::auswertung::live {

SpeechQueue::SpeechQueue(std::unique_ptr<Voice> voice, std::unique_ptr<AudioOutput> output, std::size_t waitingCalls)
    : voice_(std::move(voice)), output_(std::move(output)), waitingCalls_(waitingCalls) {
  speaker_ = std::thread([this] { Speak(); });
}

SpeechQueue::~SpeechQueue() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    waiting_.clear();
  }
  // The lock is released before join, since the speaker needs it to see ending_ and return.
  changed_.notify_all();
  speaker_.join();
}

void SpeechQueue::Say(std::string text, CallKind kind) {
  const auto routine = [](const Waiting& call) { return call.kind == CallKind::kRoutine; };
  {
    std::lock_guard lock(mutex_);
    if (kind == CallKind::kEnd) std::erase_if(waiting_, routine);
    waiting_.push_back({std::move(text), kind});
    // With waitingCalls_ at 2, a third routine call removes the first routine one in arrival
    // order.
    if (static_cast<std::size_t>(std::count_if(waiting_.begin(), waiting_.end(), routine)) > waitingCalls_) {
      waiting_.erase(std::find_if(waiting_.begin(), waiting_.end(), routine));
    }
  }
  changed_.notify_all();
}

void SpeechQueue::WaitUntilQuiet() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !speaking_ && waiting_.empty(); });
}

void SpeechQueue::Speak() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    if (ending_) return;
    auto next = std::find_if(waiting_.begin(), waiting_.end(),
                             [](const Waiting& call) { return call.kind != CallKind::kRoutine; });
    if (next == waiting_.end()) next = waiting_.begin();
    std::string text = std::move(next->text);
    waiting_.erase(next);
    // Set before unlocking: otherwise WaitUntilQuiet could find the list empty and return before
    // the sound.
    speaking_ = true;
    lock.unlock();
    output_->Play(voice_->Render(text));
    lock.lock();
    speaking_ = false;
    changed_.notify_all();
  }
}

}  // namespace rundomat::auswertung::live
