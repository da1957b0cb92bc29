/*
 * Keeps the ending signals in one list and derives the signal set from it, so the two agree.
 */
#include "platform/ending_signals.hpp"

namespace rundomat {

std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGALRM,   SIGUSR1, SIGUSR2,
                              SIGPROF, SIGVTALRM, SIGXCPU, SIGIO,   SIGSTKFLT, SIGPWR};
  // glibc sets SIGRTMIN at run time, so the real-time signals are added by a loop.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : EndingSignals()) sigaddset(&set, signal);
  return set;
}

void IgnoreWriteSignals() {
  for (int signal : kIgnoredSignals) std::signal(signal, SIG_IGN);
}

}  // namespace rundomat
