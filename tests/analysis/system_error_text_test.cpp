// System errors inside the companion's German messages.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "analysis/system_error_text.hpp"

namespace rundomat::analysis {
namespace {

TEST(SystemErrorText, GermanWordsAndTheSystemsTextForTheRest) {
  struct Case {
    int error;
    std::string text;
  };
  const Case cases[] = {
      {EPERM, "Vorgang nicht erlaubt"},     {EACCES, "Zugriff verweigert"},
      {EROFS, "Dateisystem nur lesbar"},    {ENOSPC, "kein Platz mehr auf dem Datenträger"},
      {EADDRINUSE, "Adresse schon belegt"}, {EHWPOISON, std::strerror(EHWPOISON)},  // no German words for it here
  };
  for (const Case& c : cases) EXPECT_EQ(SystemErrorText(c.error), c.text) << c.error;
}

}  // namespace
}  // namespace rundomat::analysis
