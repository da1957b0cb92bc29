/*
 * Turns blocked signals into SDL events: a thread polls a signalfd and an eventfd, posts an event
 * for a signal it reads, and ends once the destructor writes to the eventfd.
 */
#include "platform/window/signal_watcher.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/ending_signals.hpp"

namespace rundomat {

SignalWatcher::SignalWatcher(Uint32 eventType) : eventType_(eventType) {
  const sigset_t set = EndingSignalSet();
  signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  // With either descriptor missing no thread starts, and the destructor only closes what opened.
  if (signalFd_ >= 0 && stopFd_ >= 0) thread_ = std::thread([this] { Run(); });
}

SignalWatcher::~SignalWatcher() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(stopFd_, &one, sizeof one);
    // The thread polls both descriptors, so they are closed after it has ended.
    thread_.join();
  }
  if (signalFd_ >= 0) close(signalFd_);
  if (stopFd_ >= 0) close(stopFd_);
}

void SignalWatcher::Run() {
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // A stop wins over a signal that is ready too.
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (read(signalFd_, &info, sizeof info) != sizeof info) continue;
    SDL_Event e{};
    e.type = eventType_;
    e.user.code = static_cast<Sint32>(info.ssi_signo);
    SDL_PushEvent(&e);
  }
}

}  // namespace rundomat
