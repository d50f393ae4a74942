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
  std::map<std::string, bool> folder_flushed;
};

Journal ReadJournal(const std::string& dir) {
  Journal journal;
  std::ifstream in(dir + "/journal.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string k, op, name;
    fields >> k >> op >> name;
    name = Upper(name);
    if (op == "flush") journal.flushed[name] = ReadFileBytes(dir + "/" + k);
    if (op == "folder") journal.folder_flushed[name] = true;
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
  std::vector<std::string> changed;
  std::vector<std::vector<std::optional<std::string>>> choices;
  Tree all = at_stop;
  for (const auto& [path, content] : before) all.emplace(path, std::nullopt);
  for (const auto& [path, kept] : all) {
    const std::string name = Upper(fs::path(path).filename().string());
    const auto was = before.find(path);
    const std::optional<std::string> old = was == before.end() ? std::nullopt : was->second;
    const auto flushed = journal.flushed.find(name);
    const std::optional<std::string> durable =
        flushed != journal.flushed.end() ? std::optional(flushed->second) : old;
    if (durable == kept) continue;
    const bool created = !old.has_value();
    changed.push_back(path);
    choices.push_back(
        Choices(durable, kept, created && flushes_folders && !journal.folder_flushed.count(name)));
  }
  PowerCutStates result;
  result.combinations = 1;
  for (const auto& c : choices) result.combinations *= c.size();
  auto state_of = [&](const std::vector<size_t>& pick) {
    Tree tree = at_stop;
    for (size_t i = 0; i < changed.size(); ++i) tree[changed[i]] = choices[i][pick[i]];
    return tree;
  };
  result.states.push_back(state_of(std::vector<size_t>(changed.size(), 0)));
  result.states.push_back(state_of(std::vector<size_t>(changed.size(), 1)));
  if (extremes_only) return result;
  std::mt19937 random(20261213);
  const bool every = result.combinations <= kAllUpTo;
  const size_t count = every ? result.combinations : kSample;
  for (size_t n = 0; n < count; ++n) {
    std::vector<size_t> pick(changed.size());
    size_t rest = n;
    for (size_t i = 0; i < changed.size(); ++i) {
      pick[i] = every ? rest % choices[i].size() : random() % choices[i].size();
      rest /= choices[i].size();
    }
    result.states.push_back(state_of(pick));
  }
  return result;
}

}  // namespace tovak
