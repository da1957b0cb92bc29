#pragma once
// Waits for the ending signals on a thread of its own and posts each as an SDL
// event, which wakes the main thread's wait. The signals are blocked in every
// thread, so no handler runs and nothing happens inside a signal context.

#include <SDL.h>

#include <thread>

namespace rundomat {

class SignalWatcher {
 public:
  // Each signal arrives as an event of `eventType` with the signal's number
  // in `user.code`.
  explicit SignalWatcher(Uint32 eventType);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Run();

  Uint32 eventType_;
  int signalFd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;
};

}  // namespace rundomat
