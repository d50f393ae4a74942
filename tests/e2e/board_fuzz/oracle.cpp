// The oracle reads the board's files itself, by the record layouts of tests/board_offsets.h: it
// shares no code with the program's walks, so a fault in them cannot agree with itself here.
#include "tests/e2e/board_fuzz/oracle.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <optional>

#include "tests/board_offsets.h"
#include "tests/fixture_board.h"

namespace tovak::board_fuzz {
namespace {

namespace fs = std::filesystem;
using offsets::kHeaderSize;

// What a closing line says happened.
enum class Kind {
  kPosted,   // the message is in, whole
  kRefused,  // nothing was posted
  kFailed,   // "An error has occurred.": nothing posted, or posted with an error
};

// The program's closing lines, and the exit status of the native build for each (the Windows
// program always ends with 0). `min_added`/`max_added` bound the messages the outcome adds. The
// one table to change when the statuses change.
struct OutcomeRow {
  const char* starts;  // the line starts with this ...
  const char* ends;    // ... and ends with this (both empty-safe)
  Kind kind;
  int native_status;
  int min_added;
  int max_added;
};

// sysexits.h's values where they fit: fix the command, fix the board's setup, a read or write
// failed with nothing posted, try again later; 1 for a message posted with an error line, or posted with a warning
// that a step the run went on from failed.
constexpr int kUsage = 64;
constexpr int kIoError = 74;
constexpr int kTryAgain = 75;
constexpr int kSetup = 78;
constexpr int kPostedWithError = 1;

constexpr OutcomeRow kOutcomes[] = {
    {"Message successfully posted.", "", Kind::kPosted, 0, 1, 1},
    // A step after the write failed and was warned of: a sequence number of 0, counters not raised.
    {"Message successfully posted.", "", Kind::kPosted, kPostedWithError, 1, 1},
    {"File was not found.", "", Kind::kRefused, kUsage, 0, 0},
    {"Wildcards are not permitted.", "", Kind::kRefused, kUsage, 0, 0},
    {"User was not found.", "", Kind::kRefused, kUsage, 0, 0},
    {"User number is not valid.", "", Kind::kRefused, kUsage, 0, 0},
    {"Database was not found.", "", Kind::kRefused, kUsage, 0, 0},
    {"Cannot find SYSPATHS.CFG! Make sure Tovak is in your NELB main directory.", "",
     Kind::kRefused, kSetup, 0, 0},
    {"", " is an invalid directory! Check your path settings in Setwise.", Kind::kRefused, kSetup,
     0, 0},
    {"Cannot find ", "! Check your path settings in Setwise.", Kind::kRefused, kSetup, 0, 0},
    {"The file to post is a terminal.", "", Kind::kRefused, kUsage, 0, 0},
    {"An error has occurred.", "", Kind::kFailed, kIoError, 0, 0},
    // Another program kept open a file the post must hold (a torn record to write over, a spool
    // whose writer is at work): try again, nothing written.
    {"An error has occurred.", "", Kind::kFailed, kTryAgain, 0, 0},
    // A /FROM number past 32 bits: the command, before anything.
    {"An error has occurred.", "", Kind::kRefused, kUsage, 0, 0},
    // The user file cannot be opened for the run lock: the board's setup, before anything.
    {"An error has occurred.", "", Kind::kRefused, kSetup, 0, 0},
    {"An error has occurred.", "", Kind::kFailed, kPostedWithError, 1, 1},
};
// The option help shown because /FILE or /DB is missing.
constexpr OutcomeRow kHelpRow = {"", "", Kind::kRefused, kUsage, 0, 0};

bool Matches(const OutcomeRow& row, const std::string& line) {
  const std::string starts = row.starts;
  const std::string ends = row.ends;
  if (ends.empty()) return line == starts;
  return line.size() >= starts.size() + ends.size() && line.starts_with(starts) &&
         line.ends_with(ends);
}

std::string Shown(const std::string& bytes, size_t limit = 160) {
  std::string out;
  for (char c : bytes.substr(0, limit)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return bytes.size() > limit ? out + "..." : out;
}

std::string Name(const std::string& relative) { return fs::path(relative).filename().string(); }
std::string Folder(const std::string& relative) {
  return fs::path(relative).parent_path().string();
}

std::string Upper(std::string name) {
  // Windows-1252 letter pairs as the board folds them: a-z and the accented range.
  for (char& c : name) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) {
      c = static_cast<char>(b - 0x20);
    }
  }
  return name;
}

// A name on the disk as the board's text: UTF-8 decoded to Windows-1252 where it is valid UTF-8
// of Latin-1 letters, else its bytes.
std::string BoardText(const std::string& disk) {
  std::string out;
  for (size_t i = 0; i < disk.size(); ++i) {
    const auto b = static_cast<unsigned char>(disk[i]);
    if ((b == 0xC2 || b == 0xC3) && i + 1 < disk.size() &&
        (static_cast<unsigned char>(disk[i + 1]) & 0xC0) == 0x80) {
      out +=
          static_cast<char>(((b & 0x1F) << 6) | (static_cast<unsigned char>(disk[i + 1]) & 0x3F));
      ++i;
    } else {
      out += disk[i];
    }
  }
  return out;
}

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t more = b < 0x80         ? 0
                        : (b >> 5) == 6  ? 1
                        : (b >> 4) == 14 ? 2
                        : (b >> 3) == 30 ? 3
                                         : 4;
    if (more == 4 || i + more >= s.size() + (more == 0 ? 1 : 0)) return more == 0;
    for (size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += more;
  }
  return true;
}

bool AllNul(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// The stem of a base's file, if `relative` names a .DAT or .BIN.
std::optional<std::string> BaseStem(const std::string& relative, const char* extension) {
  const std::string name = Name(relative);
  if (name.size() < 5 || Upper(name.substr(name.size() - 4)) != extension) return std::nullopt;
  return name.substr(0, name.size() - 4);
}

class Checker {
 public:
  Checker(const BoardCase& board_case, const RunState& before, const RunState& after,
          const RunOutcome& outcome, const WriterRecord& writer)
      : case_(board_case),
        before_(before.case_files),
        after_(after.case_files),
        root_before_(before.fs_root),
        root_after_(after.fs_root),
        outcome_(outcome),
        writer_(writer) {}

  std::vector<std::string> Run() {
    const std::optional<OutcomeRow> row = ClosingLine();
    WholePieces();
    Outside();
    ChangedFiles();
    Messages(row);
    return broken_;
  }

 private:
  void Broken(const std::string& rule, const std::string& detail) {
    broken_.push_back(rule + ": " + detail);
  }

  const std::string* Before(const std::string& file) const {
    const auto it = before_.find(file);
    return it == before_.end() ? nullptr : &it->second;
  }
  const std::string* After(const std::string& file) const {
    const auto it = after_.find(file);
    return it == after_.end() ? nullptr : &it->second;
  }

  // Exactly one closing line of the program's own, after the banner, and its exit status. The
  // Windows program writes every line to standard output with CR LF; the native one ends its lines
  // in LF, writes a refusal or failure to standard error, after it a reason in parentheses (before
  // the help, a line of its own), and warnings there too.
  std::optional<OutcomeRow> ClosingLine() {
    const std::string& out = outcome_.output;
    const bool board_console = out.starts_with(kBanner);
    const std::string banner = board_console ? kBanner : WithLf(kBanner);
    if (!out.starts_with(banner)) {
      Broken("one closing line", "no banner: " + Shown(out));
      return std::nullopt;
    }
    std::string rest = out.substr(banner.size());
    const std::string eol = board_console ? "\r\n" : "\n";
    std::string errors;  // standard error without its warnings
    for (size_t at = 0; at < outcome_.errors.size();) {
      size_t end = outcome_.errors.find('\n', at);
      end = end == std::string::npos ? outcome_.errors.size() : end + 1;
      const std::string line = outcome_.errors.substr(at, end - at);
      if (!line.starts_with("tovak: warning: ")) errors += line;
      at = end;
    }
    if (!outcome_.windows && !errors.empty()) {
      if (!rest.empty()) {
        Broken("one closing line", "on both outputs: " + Shown(rest) + " and " + Shown(errors));
        return std::nullopt;
      }
      rest = errors;
      // The reason before the help.
      if (rest.starts_with("tovak: ") && rest.find('\n') != std::string::npos &&
          rest.substr(rest.find('\n') + 1) == WithLf(kHelp + "\r\n")) {
        rest = rest.substr(rest.find('\n') + 1);
      }
    }
    const std::string help = board_console ? kHelp + "\r\n" : WithLf(kHelp + "\r\n");
    if (rest == help) {
      Check(kHelpRow, "the option help", 0);
      return kHelpRow;
    }
    if (!rest.ends_with(eol) || rest.find(eol) != rest.size() - eol.size()) {
      Broken("one closing line", "not one line: " + Shown(rest, 400));
      return std::nullopt;
    }
    rest.resize(rest.size() - eol.size());
    std::vector<std::string> candidates = {rest};
    // "<line> (<reason>)" on the native program's standard error.
    if (!board_console && rest.ends_with(")")) {
      for (size_t p = rest.find(" ("); p != std::string::npos; p = rest.find(" (", p + 1)) {
        candidates.push_back(rest.substr(0, p));
      }
    }
    bool known = false;
    for (const std::string& line : candidates) {
      for (const OutcomeRow& row : kOutcomes) {
        if (Matches(row, line)) known = true;
      }
    }
    if (!known) {
      Broken("one closing line", "not one of the program's own: " + Shown(rest));
      return std::nullopt;
    }
    // The row whose status the run ended with; the first of the line's rows when none has it.
    std::optional<OutcomeRow> first;
    for (const std::string& line : candidates) {
      for (const OutcomeRow& row : kOutcomes) {
        if (!Matches(row, line)) continue;
        if (!first) first = row;
        if (!StatusesTold() || outcome_.exit_code == row.native_status) {
          return row;
        }
      }
    }
    Check(*first, rest, 0);
    return first;
  }

  // Whether the exit status tells the outcome: the native program does once it writes its console
  // lines with LF as a Linux tool; one that writes the board's CR LF ends every run with 0, and an
  // error line may then have added no message or one.
  bool StatusesTold() const { return !outcome_.windows && !outcome_.output.starts_with(kBanner); }

  static std::string WithLf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += text[i];
    }
    return out;
  }

  void Check(const OutcomeRow& row, const std::string& line, int) {
    const int expected = StatusesTold() ? row.native_status : 0;
    if (outcome_.exit_code != expected) {
      Broken("exit status", std::to_string(outcome_.exit_code) + " after \"" + Shown(line) +
                                "\", the table gives " + std::to_string(expected));
    }
  }

  // Every piece the board stored whole is still there, byte for byte.
  void WholePieces() {
    for (const WholePiece& piece : case_.whole) {
      const std::string* now = After(piece.file);
      const auto holds = [&](const std::string& bytes) {
        return static_cast<int64_t>(bytes.size()) >=
                   piece.offset + static_cast<int64_t>(piece.bytes.size()) &&
               bytes.compare(static_cast<size_t>(piece.offset), piece.bytes.size(), piece.bytes) ==
                   0;
      };
      if (now != nullptr && holds(*now)) continue;
      // The export took the spool with it.
      if (writer_.done && !writer_.taken.empty() && piece.file == writer_.file &&
          holds(writer_.taken)) {
        continue;
      }
      Broken("nothing whole is lost", piece.what + " at byte " + std::to_string(piece.offset + 1) +
                                          (now == nullptr ? " (the file is gone)" : " changed"));
    }
    // What the board wrote beside the run is whole too.
    if (writer_.done && !writer_.bytes.empty() && writer_.text.empty()) {
      const std::string* spool = After(writer_.file);
      if (spool == nullptr || spool->find(writer_.bytes) == std::string::npos) {
        Broken("nothing whole is lost", (SplitByThePost(spool) ? "the board's entry split by "
                                                                 "the post's entry in "
                                                               : "the board's entry appended to ") +
                                            writer_.file);
      }
    }
    if (writer_.done && !writer_.text.empty()) {
      const std::string* dat = After(writer_.file);
      const std::string* bin = After(writer_.bin);
      const int32_t at = Int32At(writer_.bytes, offsets::kHeaderTextOffset) - 1;
      if (dat == nullptr || dat->find(writer_.bytes) == std::string::npos || bin == nullptr ||
          bin->size() < static_cast<size_t>(at) + writer_.text.size() ||
          bin->compare(static_cast<size_t>(at), writer_.text.size(), writer_.text) != 0) {
        Broken("nothing whole is lost", "the message the board imported into " + writer_.file);
      }
    }
  }

  // Whether the board's entry, written in two pieces, holds the post's between them: its first
  // piece, then one or more whole entries, then its second piece.
  bool SplitByThePost(const std::string* spool) const {
    if (spool == nullptr || writer_.split == 0) return false;
    const std::string first = writer_.bytes.substr(0, writer_.split);
    const std::string rest = writer_.bytes.substr(writer_.split);
    const size_t at = spool->find(first);
    return at != std::string::npos &&
           spool->find(rest, at + first.size() + offsets::kHeaderSize) != std::string::npos;
  }

  // No file appears at the root of the file system.
  void Outside() {
    for (const std::string& name : root_after_) {
      if (!root_before_.count(name)) Broken("nothing outside the board", "/" + name + " created");
    }
  }

  bool InBoardFolder(const std::string& file) const {
    const std::string folder = Folder(file);
    return std::find(case_.board_dirs.begin(), case_.board_dirs.end(), folder) !=
           case_.board_dirs.end();
  }

  // Inside the board's folders only the files a post, or its logged mends, may change.
  void ChangedFiles() {
    for (const std::string& file : Changed(before_, after_)) {
      if (file == kTakenSpool || file.starts_with("b.run") ||
          file.find(".run") != std::string::npos) {
        continue;  // the export's and the wine runner's own files
      }
      if (writer_.done && (file == writer_.file || file == writer_.bin)) {
        // The board wrote there: the oracle checks the run's part in it below.
      }
      const std::string name = Upper(Name(file));
      const std::string* was = Before(file);
      const std::string* now = After(file);
      if (!InBoardFolder(file)) {
        Broken("nothing outside the board's folders", file + (was ? " changed" : " created"));
        continue;
      }
      if (name == "KQZERROR.LOG") {
        Log(file, was, now);
      } else if (name == "SYSPATHS.CFG" || name == "SYSPATHS.BAK") {
        DirectoryTable(file, name, now);
      } else if (name == "KQZDATA.DAT") {
        OnlyBytes(file, was, now, {{offsets::kVersionTableTovakSlot, 15}}, "the version slot");
      } else if (name == "STATKORB.DAT") {
        Counters(file, was, now, {offsets::kStatsPostCounterA, offsets::kStatsPostCounterB}, 0,
                 "statistics");
      } else if (name == "USERFILE.DAT") {
        Users(file, was, now);
      } else if (name == "DBSEQ.DAT" || name == "SPOOL.NET" || name == "VALIDATE.0") {
        // The counter a post draws from; the spool a post appends to (its rules are whole pieces
        // and the message checks).
      } else if (BaseStem(file, ".DAT") || BaseStem(file, ".BIN")) {
        changed_bases_.push_back(file);
      } else {
        Broken("only the post's files change",
               file + (was ? (now ? " changed" : " removed") : " created"));
      }
    }
  }

  // The log only grows, by whole lines that stay one line each.
  void Log(const std::string& file, const std::string* was, const std::string* now) {
    if (now == nullptr || (was != nullptr && !now->starts_with(*was))) {
      Broken("the log only grows", file + " rewritten");
      return;
    }
    const std::string added = now->substr(was ? was->size() : 0);
    size_t at = 0;
    while (at < added.size()) {
      const size_t end = added.find("\r\n", at);
      if (end == std::string::npos) {
        // A full disk may cut the last line short; nothing else may.
        if (case_.file_size_limit == 0 ||
            static_cast<int64_t>(now->size()) < case_.file_size_limit) {
          Broken("a log line is one line", "unterminated: " + Shown(added.substr(at)));
        }
        return;
      }
      const std::string line = added.substr(at, end - at);
      if (std::any_of(line.begin(), line.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 || b == 0x7F;
          })) {
        Broken("a log line is one line", "control bytes in: " + Shown(line, 300));
      }
      at = end + 2;
    }
  }

  // SYSPATHS.CFG is only ever repaired from the backup; the backup is only ever refreshed from a
  // table whose main directory exists, and never when the table is unusable.
  void DirectoryTable(const std::string& file, const std::string& name, const std::string* now) {
    const std::string other =
        Folder(file) + "/" + (name == "SYSPATHS.CFG" ? "SYSPATHS.BAK" : "SYSPATHS.CFG");
    const std::string* source = Before(other);
    if (name == "SYSPATHS.BAK" && case_.backup_must_stay) {
      Broken("a good backup survives", "SYSPATHS.BAK overwritten from an unusable SYSPATHS.CFG");
      return;
    }
    if (now == nullptr || source == nullptr || *now != *source) {
      Broken("only the post's files change",
             file + " neither repaired from nor copied to its pair");
    }
  }

  // Only the given byte ranges differ; a file may be created.
  void OnlyBytes(const std::string& file, const std::string* was, const std::string* now,
                 std::vector<std::pair<size_t, size_t>> ranges, const std::string& what) {
    if (was == nullptr || now == nullptr) return;  // created (or removed: a whole piece's rule)
    const size_t n = std::min(was->size(), now->size());
    for (size_t i = 0; i < n; ++i) {
      if ((*was)[i] == (*now)[i]) continue;
      const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) {
        return i >= r.first && i < r.first + r.second;
      });
      if (!inside) {
        Broken("only the post's fields change",
               file + " byte " + std::to_string(i) + " outside " + what);
        return;
      }
    }
    if (now->size() < was->size()) Broken("only the post's fields change", file + " cut short");
  }

  // Counters raised by one, nothing else changed, in one record of `record_size` (0: one record).
  void Counters(const std::string& file, const std::string* was, const std::string* now,
                std::vector<size_t> fields, size_t record_at, const std::string& what) {
    if (was == nullptr || now == nullptr) return;
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t f : fields) ranges.emplace_back(record_at + f, 4);
    OnlyBytes(file, was, now, ranges, what + " counters");
    for (size_t f : fields) {
      const size_t at = record_at + f;
      if (was->size() < at + 4 || now->size() < at + 4) continue;
      const int64_t old_value = Int32At(*was, at);
      const int64_t new_value = Int32At(*now, at);
      if (new_value != old_value && new_value != old_value + 1) {
        Broken("counters rise by one", file + " " + what + " counter at byte " +
                                           std::to_string(at) + ": " + std::to_string(old_value) +
                                           " became " + std::to_string(new_value));
      }
    }
  }

  void Users(const std::string& file, const std::string* was, const std::string* now) {
    if (was == nullptr || now == nullptr) {
      Broken("only the post's fields change", file + (was ? " removed" : " created"));
      return;
    }
    // The one record that changed.
    size_t first = std::string::npos;
    for (size_t i = 0; i < std::min(was->size(), now->size()); ++i) {
      if ((*was)[i] != (*now)[i]) {
        first = i;
        break;
      }
    }
    if (first == std::string::npos) first = std::min(was->size(), now->size());
    const size_t record_at = first / offsets::kUserSize * offsets::kUserSize;
    OnlyBytes(
        file, was, now,
        {{record_at + offsets::kUserPostCount, 4}, {record_at + offsets::kUserPostValueTotal, 4}},
        "the poster's counters");
    if (was->size() >= record_at + offsets::kUserSize &&
        now->size() >= record_at + offsets::kUserSize) {
      const int64_t old_count = Int32At(*was, record_at + offsets::kUserPostCount);
      const int64_t new_count = Int32At(*now, record_at + offsets::kUserPostCount);
      if (new_count != old_count && new_count != old_count + 1) {
        Broken("counters rise by one", file + " post count " + std::to_string(old_count) +
                                           " became " + std::to_string(new_count));
      }
    }
    if (now->size() != was->size()) {
      Broken("only the post's fields change", file + " changed its length");
    }
  }

  // The headers of a .DAT as records; NUL records and a torn tail are none.
  static std::vector<std::string> Headers(const std::string& dat) {
    std::vector<std::string> headers;
    for (size_t at = 0; at + kHeaderSize <= dat.size(); at += kHeaderSize) {
      headers.push_back(dat.substr(at, kHeaderSize));
    }
    return headers;
  }

  // Where messages went: into the base the board reads for the database, as many as the outcome
  // says, and a posted one readable with its own text.
  void Messages(const std::optional<OutcomeRow>& row) {
    std::vector<std::string> dats;
    for (const std::string& file : changed_bases_) {
      BaseFileFits(file);
      if (BaseStem(file, ".DAT")) dats.push_back(file);
    }
    std::vector<std::pair<std::string, std::string>> added;  // .DAT file, header
    for (const std::string& dat : dats) {
      const std::string* was = Before(dat);
      const std::string* now = After(dat);
      if (now == nullptr) continue;
      const std::vector<std::string> old_headers = Headers(was ? *was : "");
      const std::vector<std::string> new_headers = Headers(*now);
      for (size_t i = 0; i < new_headers.size(); ++i) {
        const std::string& h = new_headers[i];
        if (AllNul(h) || (i < old_headers.size() && old_headers[i] == h)) continue;
        if (writer_.done && h == writer_.bytes) continue;  // the board's import
        added.emplace_back(dat, h);
      }
    }
    if (!row) return;
    const int count = static_cast<int>(added.size());
    int min_added = row->min_added;
    int max_added = row->max_added;
    if (row->kind == Kind::kFailed && !StatusesTold()) {
      // Without a status to tell them apart, the error line may have added none or one.
      min_added = 0;
      max_added = 1;
    }
    if (count < min_added || count > max_added) {
      Broken(row->kind == Kind::kRefused  ? "a refusal adds no message"
             : row->kind == Kind::kPosted ? "a post adds exactly one message"
                                          : "an error adds at most one message",
             std::to_string(count) + " added" +
                 (count < min_added && BoardHeaderWhereThePostsWent(dats)
                      ? ": the board's header went over the post's at its own measured boundary"
                      : ""));
    }
    if (row->kind == Kind::kRefused) {
      for (const std::string& file : changed_bases_) {
        // The board's own writes, whole or not, are the board's.
        if (file != case_.writer.file && file != case_.writer.bin) {
          Broken("a refusal adds no message", file + " changed");
        }
      }
    }
    if (row->kind == Kind::kPosted && count == 1) ReadBack(added[0].first, added[0].second);
  }

  // Whether the board's imported header stands in a .DAT where the post's would have gone: the
  // record after the last one there before the run.
  bool BoardHeaderWhereThePostsWent(const std::vector<std::string>& dats) const {
    if (!writer_.done || writer_.text.empty()) return false;
    for (const std::string& dat : dats) {
      const std::string* was = Before(dat);
      const std::string* now = After(dat);
      const size_t at = (was ? was->size() : 0) / offsets::kHeaderSize * offsets::kHeaderSize;
      if (dat == writer_.file && now != nullptr && now->size() >= at + writer_.bytes.size() &&
          now->compare(at, writer_.bytes.size(), writer_.bytes) == 0) {
        return true;
      }
    }
    return false;
  }

  // A changed base file lies in the message folder and belongs to a database of DATABASE.CFG, as
  // the one file of that name the board opens: no second file beside an existing one, and a new
  // one named in UTF-8 where it is not plain ASCII.
  void BaseFileFits(const std::string& file) {
    if (writer_.done && (file == writer_.file || file == writer_.bin) && Before(file) == nullptr) {
      return;
    }
    if (Folder(file) != case_.message_dir) {
      Broken("the message lands where the board reads it",
             file + " is not in " + case_.message_dir);
      return;
    }
    const bool dat = BaseStem(file, ".DAT").has_value();
    const std::string stem = dat ? *BaseStem(file, ".DAT") : *BaseStem(file, ".BIN");
    const std::string folded = Upper(BoardText(stem));
    const bool known = std::any_of(case_.database_names.begin(), case_.database_names.end(),
                                   [&](const std::string& db) { return Upper(db) == folded; });
    if (!known) {
      Broken("the message lands where the board reads it",
             file + " belongs to no database of DATABASE.CFG");
      return;
    }
    if (Before(file) == nullptr) {
      for (const auto& [other, bytes] : before_) {
        if (other == file || Folder(other) != case_.message_dir) continue;
        const auto other_stem = dat ? BaseStem(other, ".DAT") : BaseStem(other, ".BIN");
        if (other_stem && Upper(BoardText(*other_stem)) == folded) {
          Broken("the message lands where the board reads it",
                 file + " created beside the board's " + other);
          return;
        }
      }
      if (!ValidUtf8(stem)) {
        Broken("the message lands where the board reads it",
               file + " created with a name wine would not show as " + Shown(folded));
        return;
      }
    }
  }

  // The new message reads back: its text where its header says, no other header with its
  // sequence number, and its entry whole in a spool.
  void ReadBack(const std::string& dat, const std::string& header) {
    // The .BIN beside it, of the same name in any letter case.
    const std::string* body_file = nullptr;
    for (const auto& [file, bytes] : after_) {
      const auto stem = BaseStem(file, ".BIN");
      if (Folder(file) == Folder(dat) && stem && Upper(*stem) == Upper(*BaseStem(dat, ".DAT")) &&
          (body_file == nullptr || *stem == *BaseStem(dat, ".DAT"))) {
        body_file = &bytes;
      }
    }
    const int64_t offset = Int32At(header, offsets::kHeaderTextOffset);
    const int64_t length = Int32At(header, offsets::kHeaderTextLength);
    if (body_file == nullptr || offset < 1 || length < 0 ||
        offset - 1 + length > static_cast<int64_t>(body_file->size())) {
      Broken("the new message reads back", "its text at " + std::to_string(offset) + "+" +
                                               std::to_string(length) + " is not in its .BIN");
      return;
    }
    const std::string body =
        body_file->substr(static_cast<size_t>(offset - 1), static_cast<size_t>(length));
    const bool own_text = std::any_of(case_.texts.begin(), case_.texts.end(), [&](std::string t) {
      if (t.size() > 30000) {
        t.resize(30000);
      } else {
        while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == ' '))
          t.pop_back();
      }
      return body.starts_with(t);
    });
    if (!own_text)
      Broken("the new message reads back", "its text is not the file's: " + Shown(body));
    const int32_t sequence = Int32At(header, offsets::kHeaderSequenceNumber);
    for (const std::string& other : Headers(*After(dat))) {
      if (other != header && !AllNul(other) &&
          Int32At(other, offsets::kHeaderSequenceNumber) == sequence) {
        Broken("the new message reads back",
               "another header holds its sequence number " + std::to_string(sequence));
        break;
      }
    }
    const std::string entry = header + body;
    bool in_spool = writer_.taken.find(entry) != std::string::npos;
    for (const auto& [file, bytes] : after_) {
      const std::string name = Upper(Name(file));
      if ((name == "SPOOL.NET" || name == "VALIDATE.0") && bytes.find(entry) != std::string::npos) {
        in_spool = true;
      }
    }
    if (!in_spool) {
      Broken("the new message reads back",
             std::string("no whole spool entry holds it") +
                 (writer_.done && writer_.bytes.empty() && writer_.text.empty()
                      ? " (the export took the spool during the run)"
                      : ""));
    }
  }

  const BoardCase& case_;
  const Snapshot& before_;
  const Snapshot& after_;
  const std::set<std::string>& root_before_;
  const std::set<std::string>& root_after_;
  const RunOutcome& outcome_;
  const WriterRecord& writer_;
  std::vector<std::string> changed_bases_;
  std::vector<std::string> broken_;
};

}  // namespace

RunState TakeState(const BoardCase& board_case) {
  RunState state;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(board_case.root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
      state.case_files[fs::relative(it->path(), board_case.root).string()] =
          ReadFileBytes(it->path().string());
    }
  }
  for (const auto& entry : fs::directory_iterator("/", ec)) {
    state.fs_root.insert(entry.path().filename().string());
  }
  return state;
}

std::vector<std::string> CheckRun(const BoardCase& board_case, const RunState& before,
                                  const RunState& after, const RunOutcome& outcome,
                                  const WriterRecord& writer) {
  return Checker(board_case, before, after, outcome, writer).Run();
}

}  // namespace tovak::board_fuzz
