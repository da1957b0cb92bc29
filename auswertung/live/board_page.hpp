#pragma once
// The board's page: HTML with its styles and script, built into the program
// from board_page.html so that nothing has to be fetched from anywhere else.

#include <string_view>

namespace rundomat::auswertung::live {

std::string_view BoardPage();

}  // namespace rundomat::auswertung::live
