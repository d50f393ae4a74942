// ScopedTempDir on std::filesystem, the same on every platform.
#include "tests/scoped_temp_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    std::fprintf(stderr, "ScopedTempDir: no temporary directory: %s\n", ec.message().c_str());
    std::abort();
  }
  std::mt19937_64 random(
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("tovak-test-" + std::to_string(random() % 1000000000u));
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.lexically_normal().string();
      while (path_.size() > 1 && (path_.back() == '/' || path_.back() == '\\')) path_.pop_back();
      return;
    }
  }
  std::fprintf(stderr, "ScopedTempDir: cannot create a directory in %s\n", base.string().c_str());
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

std::string ScopedTempDir::File(const std::string& name) const {
  return path_ + static_cast<char>(fs::path::preferred_separator) + name;
}
