// Building the power-cut states of one stop point.
#include "tests/e2e/power_cut_states.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/e2e/e2e_support.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

constexpr size_t kAllUpTo = 64;  // every combination up to this many
constexpr size_t kSample = 40;   // otherwise this many, drawn with a fixed seed
constexpr size_t kSector = 512;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// What the journal says of one file, by its name in upper case.
struct Journal {
  std::map<std::string, std::string> flushed;  // the content at its last flush
  std::vector<std::string> all_flushed;        // every content a flush made sure of
  std::map<std::string, bool> folder_flushed;
  // The names a link or a rename gave a file, in their order: such a name holds the whole file
  // or what it held before, and the file system keeps these changes in their order.
  std::vector<std::string> named;
  size_t named_durable = 0;  // how many of them a later flush made sure of
};

Journal ReadJournal(const std::string& dir) {
  Journal journal;
  std::vector<std::pair<std::string, std::string>> lines;  // op, name
  std::ifstream in(dir + "/journal.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string k, op, name;
    fields >> k >> op >> name;
    name = Upper(name);
    lines.emplace_back(op, name);
    const bool renamed_in =
        std::find(journal.named.begin(), journal.named.end(), name) != journal.named.end();
    // A flush of a name after a file was renamed to it flushes that file, whole at the stop.
    if (op == "flush") journal.all_flushed.push_back(ReadFileBytes(dir + "/" + k));
    if (op == "flush" && !renamed_in) journal.flushed[name] = journal.all_flushed.back();
    if (op == "folder") journal.folder_flushed[name] = true;
    if (op == "link" || op == "rename") journal.named.push_back(name);
  }
  // A folder's flush makes its entries sure; where the platform flushes no folders (NTFS), the
  // flush of the renamed file writes the log up to its rename.
  const bool flushes_folders = !journal.folder_flushed.empty();
  size_t seen = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& [op, name] = lines[i];
    if (op != "link" && op != "rename") continue;
    ++seen;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      if (lines[j].first == "folder" ||
          (!flushes_folders && lines[j].first == "flush" && lines[j].second == name)) {
        journal.named_durable = seen;
        break;
      }
    }
  }
  return journal;
}

// The contents one file may have after the cut, the lost one first and the kept one second.
std::vector<std::optional<std::string>> Choices(const std::optional<std::string>& durable,
                                                const std::optional<std::string>& kept,
                                                bool may_be_gone) {
  std::vector<std::optional<std::string>> choices = {durable, kept};
  // A file made since its last flush may show its entry and length with none of its data.
  const std::string base = durable.value_or("");
  if (kept && kept->size() > base.size() && kept->starts_with(base)) {
    const size_t boundary = (base.size() / kSector + 1) * kSector;
    if (boundary < kept->size()) choices.push_back(kept->substr(0, boundary));
    choices.push_back(base + std::string(kept->size() - base.size(), '\0'));
  }
  if (may_be_gone && durable) choices.push_back(std::nullopt);
  return choices;
}

}  // namespace

Tree ReadTree(const std::string& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      tree[fs::relative(entry.path(), root).string()] = ReadFileBytes(entry.path().string());
    }
  }
  return tree;
}

void WriteTree(const std::string& root, const Tree& tree) {
  const Tree now = ReadTree(root);
  for (const auto& [path, content] : now) {
    const auto it = tree.find(path);
    if (it == tree.end() || !it->second) fs::remove(fs::path(root) / path);
  }
  const auto old = SettledStamp();
  for (const auto& [path, content] : tree) {
    if (!content) continue;
    const fs::path file = fs::path(root) / path;
    WriteFileBytes(file.string(), *content);
    fs::last_write_time(file, old);
  }
}

PowerCutStates BuildPowerCutStates(const Tree& before, const Tree& at_stop,
                                   const std::string& journal_dir, bool extremes_only) {
  const Journal journal = ReadJournal(journal_dir);
  // A platform that flushes folders reports it; on one that never does, a file flush keeps the
  // entry.
  const bool flushes_folders = !journal.folder_flushed.empty();
  // Each dimension's choices are the contents of one file, or of the files a link or a rename
  // named: as of the first n of those changes.
  std::vector<std::vector<Tree>> choices;
  Tree all = at_stop;
  for (const auto& [path, content] : before) all.emplace(path, std::nullopt);
  std::vector<std::string> named_paths(journal.named.size());
  std::vector<std::optional<std::string>> named_before(journal.named.size());
  for (const auto& [path, kept] : all) {
    const std::string name = Upper(fs::path(path).filename().string());
    const auto was = before.find(path);
    const std::optional<std::string> old = was == before.end() ? std::nullopt : was->second;
    const auto flushed = journal.flushed.find(name);
    const std::optional<std::string> durable =
        flushed != journal.flushed.end() ? std::optional(flushed->second) : old;
    const auto named = std::find(journal.named.begin(), journal.named.end(), name);
    if (named != journal.named.end()) {
      const auto i = static_cast<size_t>(named - journal.named.begin());
      named_paths[i] = path;
      named_before[i] = durable;
      continue;
    }
    if (durable == kept) continue;
    const bool created = !old.has_value();
    std::vector<Tree> file;
    for (auto& content : Choices(
             durable, kept, created && flushes_folders && !journal.folder_flushed.count(name))) {
      file.push_back({{path, std::move(content)}});
    }
    choices.push_back(std::move(file));
  }
  if (!journal.named.empty()) {
    // Data the run did not flush itself, nor found on the disk, may be missing under a new name.
    const auto sure = [&](const std::string& content) {
      return content.empty() ||
             std::find(journal.all_flushed.begin(), journal.all_flushed.end(), content) !=
                 journal.all_flushed.end() ||
             std::any_of(before.begin(), before.end(),
                         [&](const auto& file) { return file.second == content; });
    };
    std::vector<Tree> cuts;
    size_t all_kept = 0;
    for (size_t n = journal.named_durable; n <= journal.named.size(); ++n) {
      Tree tree;
      for (size_t i = 0; i < journal.named.size(); ++i) {
        if (named_paths[i].empty()) continue;  // a name the run took away again
        const auto now = at_stop.find(named_paths[i]);
        tree[named_paths[i]] = i >= n                 ? named_before[i]
                               : now == at_stop.end() ? std::nullopt
                                                      : now->second;
      }
      Tree unflushed = tree;
      bool differs = false;
      for (size_t i = 0; i < n; ++i) {
        const auto content = unflushed.find(named_paths[i]);
        if (content == unflushed.end() || !content->second || sure(*content->second)) continue;
        content->second = std::string();
        differs = true;
      }
      if (n == journal.named.size()) all_kept = cuts.size();
      cuts.push_back(std::move(tree));
      if (differs) cuts.push_back(std::move(unflushed));
    }
    // The first choice of every dimension loses most, the second keeps all.
    if (cuts.size() > 2) std::swap(cuts[1], cuts[all_kept]);
    if (cuts.size() > 1) choices.push_back(std::move(cuts));
  }
  PowerCutStates result;
  result.combinations = 1;
  for (const auto& c : choices) result.combinations *= c.size();
  auto state_of = [&](const std::vector<size_t>& pick) {
    Tree tree = at_stop;
    for (size_t i = 0; i < choices.size(); ++i) {
      for (const auto& [path, content] : choices[i][pick[i]]) tree[path] = content;
    }
    return tree;
  };
  result.states.push_back(state_of(std::vector<size_t>(choices.size(), 0)));
  result.states.push_back(state_of(std::vector<size_t>(choices.size(), 1)));
  if (extremes_only) return result;
  std::mt19937 random(20261213);
  const bool every = result.combinations <= kAllUpTo;
  const size_t count = every ? result.combinations : kSample;
  for (size_t n = 0; n < count; ++n) {
    std::vector<size_t> pick(choices.size());
    size_t rest = n;
    for (size_t i = 0; i < choices.size(); ++i) {
      pick[i] = every ? rest % choices[i].size() : random() % choices[i].size();
      rest /= choices[i].size();
    }
    result.states.push_back(state_of(pick));
  }
  return result;
}

}  // namespace tovak
