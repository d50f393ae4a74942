// The text output sized for a big base: more than 10 consecutive lines about consecutive messages
// with the same finding become one line, "FILE: records 588236-999999: text past the end of the
// .BIN (411764 messages)". A script reads every message from --json instead.
#ifndef TOVAK_DUMP_LINE_GROUPS_H_
#define TOVAK_DUMP_LINE_GROUPS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tovak::dump {

// Takes the output's lines one by one and passes them on to `out`, holding back a run of lines
// "<head>message N: <what>" (or "record N") whose N count up by one and whose <what> differ only in
// their numbers and in the name of the message ("message 42 of GENERAL, subject \"...\": "). A run
// of more than kMaxListed such lines is written as one, with the numbers that differ shown as "..".
class LineGroups {
 public:
  static constexpr int64_t kMaxListed = 10;

  explicit LineGroups(std::function<void(const std::string&)> out) : out_(std::move(out)) {}
  ~LineGroups() { Finish(); }
  LineGroups(const LineGroups&) = delete;
  LineGroups& operator=(const LineGroups&) = delete;

  void Add(const std::string& line);
  // Writes what is held back.
  void Finish();

 private:
  struct Parsed {
    std::string head;  // up to the word: "FILE: " or "FILE: warning: "
    std::string word;  // "message" or "record"
    int64_t number = 0;
    std::vector<std::string> texts;   // the parts of <what> between its numbers
    std::vector<std::string> digits;  // its numbers
  };
  static bool Parse(const std::string& line, Parsed* parsed);
  bool Continues(const Parsed& p) const;

  std::function<void(const std::string&)> out_;
  bool open_ = false;
  Parsed first_;
  std::vector<bool> differs_;  // which numbers of <what> differ within the run
  int64_t last_ = 0;
  int64_t count_ = 0;
  std::vector<std::string> held_;  // the run's lines while it is short
};

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_LINE_GROUPS_H_
