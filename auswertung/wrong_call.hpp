#pragma once
// The error of a call that is wrong, with status 2: its own header, so that
// the reading of the logs can tell a race number the logs do not have
// without knowing the commands.

#include <stdexcept>

namespace rundomat::auswertung {

// A call that is wrong beyond what the parser checks, such as a race number
// that the logs do not have.
class WrongCall : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rundomat::auswertung
