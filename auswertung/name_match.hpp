#pragma once
// Names as people type them: "zoë" finds "Zoë". Both sides are folded to
// small letters over the letters code page 437 has (with their capitals
// that it lacks, such as Ë), so a name matches whatever case was typed.

#include <string>
#include <string_view>

namespace rundomat::auswertung {

// UTF-8 in, UTF-8 out, every letter small.
std::string FoldedName(std::string_view utf8);
bool SameName(std::string_view typed, std::string_view logged);

}  // namespace rundomat::auswertung
