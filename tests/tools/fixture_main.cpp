// tovak-fixture: lays a small sample board in a folder (created when missing), for the demo and
// for trying the program by hand. An optional second argument names the folder as the program
// will see it (Z:\... under wine).
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tests/fixture_board.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: tovak-fixture <folder> [<folder as the program sees it>]\n");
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
