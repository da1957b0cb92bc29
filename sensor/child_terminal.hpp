#pragma once
// A race program (or any program) in a pseudo-terminal of the bridge's own:
// the operator's keys and the terminal's size go through unchanged, its
// output comes back unchanged, and the lap keys are added to its input.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "sensor/key_target.hpp"

namespace rundomat::sensor {

class ChildTerminal : public KeyTarget {
 public:
  // Starts the program; nothing, with `error` set, when it cannot be run.
  static std::unique_ptr<ChildTerminal> Start(const std::vector<std::string>& argv, std::string& error);
  ~ChildTerminal() override;

  void TypeLapKey(char key) override;
  void Watch(std::vector<pollfd>& fds) override;
  std::optional<int> Serve(const std::vector<pollfd>& fds) override;
  std::optional<int> OnSignal(int number) override;

 private:
  ChildTerminal(int master, pid_t child, std::optional<termios> operatorModes);

  void CopySize() const;
  void PassInput();
  void PassOutput();
  std::optional<int> Reap();
  void GiveTerminalBack();

  int master_;
  pid_t child_;
  // The operator's terminal as it was, given back at the end; nothing when
  // the standard input is no terminal.
  std::optional<termios> operatorModes_;
  bool readInput_ = true;
  bool readOutput_ = true;
};

}  // namespace rundomat::sensor
