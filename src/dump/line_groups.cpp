// Lines are compared as text: the findings and the repair's lines keep their wording, and a run is
// told by its shape alone.
#include "dump/line_groups.h"

#include <cctype>

namespace tovak::dump {
namespace {

// The cast keeps bytes above 0x7F, such as Windows-1252 letters, from reaching isdigit as negative
// values.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The name of a message at the start of a repair's line, which differs from message to message:
// "message 42 of GENERAL, subject \"...\": ".
std::string WithoutMessageName(const std::string& what) {
  // For "message 42 of GENERAL, subject \"Test\": text cut short" this returns "text cut short";
  // any part that does not match leaves the line whole, and a leading '-' before the number is
  // accepted.
  if (!what.starts_with("message ")) return what;
  size_t i = 8;
  if (i < what.size() && what[i] == '-') ++i;
  const size_t digits = i;
  while (i < what.size() && IsDigit(what[i])) ++i;
  if (i == digits || what.compare(i, 4, " of ") != 0) return what;
  const size_t subject = what.find(", subject \"", i);
  if (subject == std::string::npos) return what;
  const size_t end = what.find("\": ", subject + 11);
  if (end == std::string::npos) return what;
  return what.substr(end + 3);
}

}  // namespace

bool LineGroups::Parse(const std::string& line, Parsed* p) {
  // "message" is tried before "record"; a key that does not parse lets the next word be tried.
  for (const char* word : {"message", "record"}) {
    const std::string key = std::string(": ") + word + " ";
    const size_t at = line.find(key);
    if (at == std::string::npos) continue;
    size_t i = at + key.size();
    const size_t digits_from = i;
    while (i < line.size() && IsDigit(line[i])) ++i;
    // At most 12 digits keeps std::stoll within int64_t, and the number must be followed by ": "
    // to count.
    if (i == digits_from || i - digits_from > 12 || line.compare(i, 2, ": ") != 0) continue;
    p->head = line.substr(0, at + 2);
    p->word = word;
    p->number = std::stoll(line.substr(digits_from, i - digits_from));
    const std::string what = WithoutMessageName(line.substr(i + 2));
    p->texts.assign(1, "");
    p->digits.clear();
    // For "cut short, 4 of 5 bytes" this gives texts "cut short, ", " of ", " bytes" and digits
    // "4", "5": texts always hold one more part than digits.
    for (size_t k = 0; k < what.size(); ++k) {
      if (IsDigit(what[k])) {
        if (k == 0 || !IsDigit(what[k - 1])) p->digits.emplace_back();
        p->digits.back() += what[k];
        if (k + 1 == what.size() || !IsDigit(what[k + 1])) p->texts.emplace_back();
      } else {
        p->texts.back() += what[k];
      }
    }
    return true;
  }
  return false;
}

bool LineGroups::Continues(const Parsed& p) const {
  // Equal texts also mean the same count of numbers, so Add can index differs_ by p's digits.
  return open_ && p.number == last_ + 1 && p.head == first_.head && p.word == first_.word &&
         p.texts == first_.texts;
}

void LineGroups::Add(const std::string& line) {
  Parsed p;
  const bool parsed = Parse(line, &p);
  if (parsed && Continues(p)) {
    for (size_t i = 0; i < p.digits.size(); ++i) {
      if (p.digits[i] != first_.digits[i]) differs_[i] = true;
    }
    last_ = p.number;
    ++count_;
    // Past kMaxListed the run will be written as one line, so its held lines are dropped and only
    // the count goes on.
    if (count_ <= kMaxListed) {
      held_.push_back(line);
    } else {
      held_.clear();
    }
    return;
  }
  // A line that does not continue the run writes the run out first, so the output keeps its order.
  Finish();
  if (!parsed) {
    out_(line);
    return;
  }
  open_ = true;
  first_ = std::move(p);
  differs_.assign(first_.digits.size(), false);
  last_ = first_.number;
  count_ = 1;
  held_.assign(1, line);
}

void LineGroups::Finish() {
  if (!open_) return;
  open_ = false;
  if (count_ <= kMaxListed) {
    for (const std::string& line : held_) out_(line);
    held_.clear();
    return;
  }
  std::string what = first_.texts[0];
  for (size_t i = 0; i < first_.digits.size(); ++i) {
    // With digits "4", "5" where only the first differs across the run, this builds "cut short, ..
    // of 5 bytes".
    what += (differs_[i] ? ".." : first_.digits[i]) + first_.texts[i + 1];
  }
  out_(first_.head + first_.word + "s " + std::to_string(first_.number) + "-" +
       std::to_string(last_) + ": " + what + " (" + std::to_string(count_) + " messages)");
}

}  // namespace tovak::dump
