// ScopedTempDir on std::filesystem, the same on every platform.
#include "tests/scoped_temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "tests/board_offsets.h"

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = fs::current_path();
  // The longest directory text of a board is the folder, "\" and a 4-letter subfolder.
  constexpr size_t kLongestFolder = tovak::offsets::kDirWidth - 5;
  constexpr size_t kNameLength = 10;  // "tvk-" and 6 letters or digits
  if (base.string().size() + 1 + kNameLength > kLongestFolder) base = base.root_path();
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "tvk-";
    for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    const fs::path candidate = base / name;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.lexically_normal().string();
      while (path_.size() > 1 && (path_.back() == '/' || path_.back() == '\\')) path_.pop_back();
      return;
    }
  }
  std::fprintf(stderr, "ScopedTempDir: cannot create a folder in %s: %s\n", base.string().c_str(),
               ec.message().c_str());
  std::abort();
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  // Read-only files cannot be removed on Windows: make everything writable first.
  for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    ec.clear();
  }
  fs::remove_all(path_, ec);
}

std::string ScopedTempDir::File(std::string_view name) const {
  return path_ + static_cast<char>(fs::path::preferred_separator) + std::string(name);
}
