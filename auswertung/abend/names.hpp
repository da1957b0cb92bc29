#pragma once
// Names as people type them: the evening file's names (UTF-8) and the logs'
// names (CP437) are the same name when they differ only in letter case.

#include <string>
#include <string_view>

namespace rundomat::auswertung::abend {

// The key a CP437 name is compared by: its letters in small case.
std::string FoldedCp437(std::string_view cp437);
// The same key for a UTF-8 name; a name that CP437 cannot hold keeps its
// bytes and so matches no name of a log.
std::string FoldedName(std::string_view utf8);
// The race programs write names in CP437: a name outside it never appears
// in a log.
bool FitsCp437(std::string_view utf8);

}  // namespace rundomat::auswertung::abend
