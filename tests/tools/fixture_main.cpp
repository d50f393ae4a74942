// tovak-fixture: lays a small sample board in a folder (created when missing), for the demo and
// for trying the program by hand. An optional second argument names the folder as the program
// will see it (Z:\... under wine).
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "tests/fixture_board.h"

namespace {

constexpr char kUsage[] =
    "usage: tovak-fixture FOLDER [FOLDER-AS-THE-BOARD-NAMES-IT]\n"
    "\n"
    "Lays a small sample board in FOLDER (created when missing): SYSPATHS.CFG, DATABASE.CFG,\n"
    "users, databases and taglines, for trying tovak and tovak-dump by hand.\n"
    "\n"
    "The board's records name its folders by FOLDER, with \"\\\" separators. Give the second\n"
    "argument to have them name it otherwise, as a board kept under wine names its folders:\n"
    "\n"
    "  tovak-fixture ~/.wine/drive_c/NELB 'C:\\NELB'\n"
    "\n"
    "lays the board under the wine prefix's drive C: with C:\\NELB\\DATA ... in its records,\n"
    "which tovak and tovak-dump find through the wine prefix. Each folder must fit in 40\n"
    "characters. Exit status: 0 laid, 1 it could not be laid, 2 wrong arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  const std::string root = std::filesystem::absolute(argv[1], ec).lexically_normal().string();
  tovak::BoardSpec plan;
  if (argc == 3) plan.root_text = argv[2];
  const tovak::BuiltBoard board = tovak::BuildBoard(root, plan);
  if (!board.ok()) {
    std::fprintf(stderr, "tovak-fixture: %s\n", board.error.c_str());
    return 1;
  }
  return 0;
}
