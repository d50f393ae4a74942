// A backup name is read from its end: ".bak", then an optional "-N", then the stamp.
#include "dump/backup_name.h"

#include <cctype>
#include <string_view>

namespace tovak::dump {
namespace {

bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// The length of the backup suffix at the end of `path`, 0 for none.
size_t SuffixLength(std::string_view path) {
  constexpr std::string_view kBak = ".bak";
  if (path.size() < kBak.size()) return 0;
  std::string_view end = path.substr(path.size() - kBak.size());
  for (size_t i = 0; i < kBak.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(end[i])) != kBak[i]) return 0;
  }
  std::string_view rest = path.substr(0, path.size() - kBak.size());
  // "-N" after the stamp's own "-hhmmss": the stamp is 8 digits, "-", 6 digits.
  const size_t dash = rest.rfind('-');
  if (dash != std::string_view::npos && rest.size() - dash - 1 != 6 &&
      Digits(rest.substr(dash + 1))) {
    rest = rest.substr(0, dash);
  }
  constexpr size_t kStamp = 15;  // YYYYMMDD-hhmmss
  if (rest.size() < kStamp + 2 || rest[rest.size() - kStamp - 1] != '.') return 0;
  const std::string_view stamp = rest.substr(rest.size() - kStamp);
  if (!Digits(stamp.substr(0, 8)) || stamp[8] != '-' || !Digits(stamp.substr(9))) return 0;
  return path.size() - (rest.size() - kStamp - 1);
}

}  // namespace

std::string OriginalName(const std::string& path) {
  return path.substr(0, path.size() - SuffixLength(path));
}

std::string BackupSuffix(const std::string& path) {
  return path.substr(path.size() - SuffixLength(path));
}

std::string BackupReadLine(const std::string& dat_path, const std::string& text_path) {
  if (!IsBackupName(dat_path)) return "";
  const std::string head = dat_path + ": a repair's backup of " + OriginalName(dat_path);
  if (IsBackupName(text_path)) return head + ", read with its .BIN backup " + text_path;
  return head + ", read with the live " + text_path +
         " (no .BIN backup of the same stamp: a text may read otherwise than it did)";
}

}  // namespace tovak::dump
