#pragma once
// The companion's messages are German, so the system's reasons are told in
// German too: SystemErrorText(errno) gives the words for an errno value,
// and the system's own text only for a value that has none here.

#include <string>

namespace rundomat::analysis {

std::string SystemErrorText(int error);

}  // namespace rundomat::analysis
