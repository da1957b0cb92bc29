#pragma once
// A QR code for the terminal, so that a phone can open the board's address
// without typing it.

#include <string>

namespace rundomat::auswertung::live {

// The code of `text` as lines of half blocks, two modules a character, in
// black on white whatever the terminal's colours, with the quiet zone around
// it; empty when the text does not fit a code.
std::string TerminalQrCode(const std::string& text);

}  // namespace rundomat::auswertung::live
