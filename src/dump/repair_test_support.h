// What the repair tests of spools and bases share: a repair run that collects its lines, the
// checker's count for a file, and the backups a repair left beside a file.
#ifndef TOVAK_DUMP_REPAIR_TEST_SUPPORT_H_
#define TOVAK_DUMP_REPAIR_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "dump/checks.h"
#include "dump/message_reader.h"
#include "dump/repair.h"

namespace tovak::dump {

// `tovak-dump --repair` of `path` (with --dry-run where asked), its lines in `lines`.
inline int RepairForTest(const std::string& path, bool dry_run, std::vector<std::string>* lines,
                         std::string* error) {
  RepairOptions options;
  options.dry_run = dry_run;
  options.lock_wait_ms = 200;
  RepairFailure failure;
  const int status = RepairFile(
      path, options, [lines](const std::string& line) { lines->push_back(line); }, &failure);
  *error = failure.Line();
  return status;
}

// What `tovak-dump --check` counts in `path`.
inline CheckCounts CheckCountsOf(const std::string& path) {
  MessageReader reader;
  EXPECT_TRUE(reader.Open(path).ok());
  CheckCounts counts;
  EXPECT_TRUE(CheckMessages(
      &reader, true, [](const Finding&) {}, &counts));
  return counts;
}

// The backups a repair made beside `path`.
inline std::vector<std::string> BackupsOf(const std::string& path) {
  std::vector<std::string> found;
  const std::filesystem::path p(path);
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(p.filename().string() + ".") && name.ends_with(".bak")) {
      found.push_back(e.path().string());
    }
  }
  return found;
}

// Repairs `path` again and again until `done`, while another thread writes beside: each repair
// swaps in a file that holds everything written before it, or refuses. Returns how many swapped.
inline int RepairUntil(const std::atomic<bool>& done, const std::string& path) {
  int swapped = 0;
  while (!done) {
    std::vector<std::string> lines;
    std::string error;
    const int status = RepairForTest(path, false, &lines, &error);
    if (status == kStatusWhole && lines.size() > 1) ++swapped;
    EXPECT_TRUE(status == kStatusWhole || status == kStatusBusy ||
                error.find("changed while it was repaired") != std::string::npos)
        << status << " " << error;
  }
  return swapped;
}

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_REPAIR_TEST_SUPPORT_H_
