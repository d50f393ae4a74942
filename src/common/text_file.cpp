// Reading whole files and CR LF lines, key=value lookup, and appending text at a file's end.
#include "common/text_file.h"

#include <exception>

#include "common/path_tests.h"
#include "common/strings.h"
#include "platform/file_system.h"
#include "platform/text_case.h"

namespace tovak {

bool ReadWholeFile(const std::string& path, std::string* content) {
  try {
    content->clear();
    const std::string trimmed = Trim(path);
    // A pattern names no single file to read, even when FileExists finds a match for it. Opening
    // answers for existence too: a missing file or a directory does not open.
    if (trimmed.empty() || HasWildcards(trimmed)) return false;
    platform::File file;
    if (!file.Open(trimmed, platform::OpenMode::kRead)) return false;
    const std::optional<int64_t> length = file.Size();
    if (!length || *length >= (int64_t{1} << 31)) return false;  // 2 GiB or more: refused
    if (*length == 0) return true;
    std::string bytes(static_cast<size_t>(*length), '\0');
    size_t total = 0;
    // A file cut short since it was measured gives what is left.
    while (total < bytes.size()) {
      size_t got = 0;
      if (!file.ReadAt(static_cast<int64_t>(total), bytes.data() + total, bytes.size() - total,
                       &got)) {
        return false;
      }
      if (got == 0) break;
      total += got;
    }
    bytes.resize(total);
    *content = std::move(bytes);
    return true;
  } catch (const std::exception&) {
    content->clear();
    return false;
  }
}

std::string ReadTextFile(const std::string& path) {
  std::string content;
  return ReadWholeFile(path, &content) ? content : std::string();
}

bool ReadTextLines(const std::string& path, std::vector<std::string>* lines) {
  try {
    lines->assign(1, std::string());
    const std::string trimmed = Trim(path);
    if (!FileExists(trimmed)) return false;
    return SplitToArray("\r\n", ReadTextFile(trimmed), lines, 0, 0);
  } catch (const std::exception&) {
    return false;
  }
}

std::string GetKeyValue(const std::string& key, const std::string& path) {
  try {
    const std::string wanted = platform::UpperCase(Trim(key));
    const std::string trimmed_path = Trim(path);
    if (wanted.empty() || trimmed_path.empty()) return std::string();
    std::vector<std::string> lines;
    if (!FileExists(trimmed_path) || !ReadTextLines(trimmed_path, &lines)) return std::string();
    std::vector<std::string> pair;
    for (size_t i = 1; i < lines.size(); ++i) {
      if (!SplitToArray("=", lines[i], &pair, 2, 2)) return std::string();
      if (platform::UpperCase(Trim(pair[1])) == wanted) return pair[2];
    }
    return std::string();
  } catch (const std::exception&) {
    return std::string();
  }
}

bool WriteTextFile(const std::string& path, const std::string& text, bool no_line_end) {
  try {
    const std::string trimmed = Trim(path);
    if (trimmed.empty()) return false;
    platform::File file;
    if (!file.Open(trimmed, platform::OpenMode::kReadWrite)) return false;
    const std::optional<int64_t> end = file.Size();
    if (!end) return false;
    const std::string bytes = no_line_end ? text : text + "\r\n";
    if (!bytes.empty() && !file.WriteAt(*end, bytes.data(), bytes.size())) return false;
    return file.Close();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tovak
