// The checks of a base or spool. Per header, as it is read: its text's place and length, and for
// a spool whether the entry is complete. At the end, over a table of 16 bytes per header sorted
// two ways: texts that overlap, bytes of the .BIN outside every text, repeated sequence numbers.
#include "dump/checks.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbsdata/board_files.h"
#include "bbsdata/databases.h"
#include "bbsdata/sys_paths.h"
#include "dump/backup_name.h"
#include "dump/base_repair.h"
#include "dump/spool_repair.h"
#include "platform/file_system.h"
#include "spool/spool_judge.h"
#include "spool/spool_survey.h"

namespace tovak::dump {
namespace {

namespace mh = message_header;

// What a run of NUL bytes in a text may be, said after it.
constexpr char kLostOrPosted[] =
    "; or the file posted held them (tovak warns of a file with NUL bytes): compare with what was "
    "posted";

// The shortest run of NUL bytes inside a text that counts as lost text.
constexpr int64_t kLostTextRun = 2;

// The NUL bytes of one text, counted as it is read piece by piece.
struct NulBytes {
  int64_t count = 0;
  int64_t first = -1;  // 0-based in the text
  int64_t longest_run = 0;
  int64_t longest_at = -1;
  int64_t run = 0;  // the run that ends at the last byte read
  int64_t read = 0;

  void Add(std::string_view piece) {
    for (const char c : piece) {
      if (c == '\0') {
        if (count++ == 0) first = read;
        if (++run > longest_run) {
          longest_run = run;
          longest_at = read + 1 - run;
        }
      } else {
        run = 0;
      }
      ++read;
    }
  }
};

// One header as the end-of-file checks need it.
struct Span {
  int32_t start;   // 0-based position of the text in the .BIN
  int32_t length;  // -1 when the text is not inside the .BIN (already reported)
  int32_t number;
  int32_t sequence;
};
static_assert(sizeof(Span) == 16);

std::string Bytes(int64_t start, int64_t length) {
  if (length == 0) return "an empty text at byte " + std::to_string(start + 1);
  return "bytes " + std::to_string(start + 1) + "-" + std::to_string(start + length);
}

std::string Plural(int64_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

class Checker {
 public:
  Checker(const MessageReader& reader, const FindingSink& report, CheckCounts* counts)
      : reader_(reader), report_(report), counts_(counts) {
    // A .DAT's size gives the count, so the table is allocated once, without the doubling that
    // would briefly need three times its size.
    if (reader.kind() == FileKind::kBase) {
      spans_.reserve(static_cast<size_t>(reader.file_size() / int64_t{MessageHeaderRecord::kSize}));
    }
  }

  void Problem(int64_t message, std::string what) {
    ++counts_->problems;
    report_({Severity::kProblem, reader_.path(), message, std::move(what)});
  }
  void Warning(const std::string& file, int64_t message, std::string what) {
    ++counts_->warnings;
    report_({Severity::kWarning, file, message, std::move(what)});
  }

  void Add(const Message& m) {
    ++counts_->messages;
    if (reader_.kind() == FileKind::kBase) CheckBaseText(m);
    const bool span = reader_.kind() == FileKind::kBase && m.text_inside;
    spans_.push_back({span ? static_cast<int32_t>(m.text_at) : 0, span ? m.text_length : -1,
                      static_cast<int32_t>(m.number), m.header.Int32(mh::kSequenceNumber)});
  }

  // NUL bytes inside a text. A run of them is what a gap filled after the .BIN was cut, or a
  // power cut, leaves where text was: damage. A NUL byte alone is only odd. A file posted as it
  // was (a program, an image) stores its own NUL bytes, and where they lie proves nothing: a power
  // cut leaves them anywhere, so the finding names both.
  void CheckTextBytes(const Message& m, const NulBytes& nul, bool posted_so) {
    if (nul.count == 0) return;
    if (posted_so) {
      Warning(reader_.path(), m.number,
              "its text holds " + Plural(nul.count, "NUL byte") +
                  (reader_.kind() == FileKind::kBase
                       ? ", as the spool's entry of the same message does"
                       : ", as its base's copy of the same message does") +
                  ": the file posted held them");
      return;
    }
    if (nul.longest_run >= kLostTextRun) {
      Problem(m.number,
              "text lost: its text holds a run of " + Plural(nul.longest_run, "NUL byte") +
                  " from byte " + std::to_string(m.text_at + nul.longest_at + 1) + " of " +
                  reader_.text_path() +
                  (nul.count > nul.longest_run ? " (" + Plural(nul.count, "NUL byte") + " in all)"
                                               : "") +
                  kLostOrPosted +
                  (reader_.kind() == FileKind::kSpool
                       ? " (--repair keeps a whole entry as it is: it cannot mend this)"
                       : ""));
      return;
    }
    Warning(reader_.path(), m.number,
            "its text holds " + Plural(nul.count, "NUL byte") + ", the first at byte " +
                std::to_string(m.text_at + nul.first + 1) + " of " + reader_.text_path() +
                ": text may be lost");
  }

  // `repair` says what --repair does with a torn record.
  void Finish(const std::string& repair = "") {
    const TornHeader& torn = reader_.torn_header();
    // A spool's torn entries are the survey's (CheckSpool).
    if (torn.bytes > 0) {
      Problem(torn.number, "torn record at the end of the file: " + std::to_string(torn.bytes) +
                               " of " + std::to_string(MessageHeaderRecord::kSize) +
                               " bytes at byte " + std::to_string(torn.at + 1) + repair);
    }
    if (reader_.kind() == FileKind::kBase) CheckSpans();
    CheckSequenceNumbers();
  }

  // A piece of damage the spool's survey found, in the words --repair uses for it.
  void Damage(const spool::Piece& piece, bool bases) {
    Problem(piece.entry_number,
            WithoutRepairForBackup(DamageWords(piece, bases, reader_.file_size(), false)));
  }
  // Whole entries after damage, which the repair keeps.
  void AfterDamage(const spool::Piece& piece) {
    Warning(reader_.path(), 0,
            WithoutRepairForBackup(Count(piece.entries, "whole entry", "whole entries") +
                                   " after the damage, bytes " + std::to_string(piece.at + 1) +
                                   "-" + std::to_string(piece.end) + ": --repair keeps them"));
  }
  // A repair's backup is read as it was kept and never repaired: its lines end before the clause
  // that says what --repair does.
  std::string WithoutRepairForBackup(std::string words) const {
    if (!IsBackupName(reader_.path())) return words;
    const size_t clause = words.find(" --repair");
    return clause == std::string::npos || clause == 0 ? words : words.substr(0, clause - 1);
  }

 private:
  void CheckBaseText(const Message& m) {
    const int32_t offset = m.header.Int32(mh::kTextOffset);
    if (m.text_length < 0) {
      Problem(m.number, "text length " + std::to_string(m.text_length) + " is negative");
    } else if (offset < 1) {
      Problem(m.number, "text offset " + std::to_string(offset) + " is not a position in " +
                            reader_.text_path());
    } else if (!m.text_inside) {
      Problem(m.number, "text at " + Bytes(m.text_at, m.text_length) + " lies outside " +
                            reader_.text_path() +
                            (reader_.text_file_exists()
                                 ? ", which has " + Plural(reader_.text_file_size(), "byte")
                                 : ", which is missing (read as empty)"));
    }
  }

  // Overlapping texts and unreferenced bytes, in one pass over the texts in .BIN order.
  void CheckSpans() {
    std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) {
      return a.start != b.start ? a.start < b.start : a.number < b.number;
    });
    int64_t covered_to = 0;          // end of the texts so far
    const Span* reaching = nullptr;  // the text that reaches covered_to
    int64_t gap_bytes = 0;
    int64_t gaps = 0;
    int64_t first_gap = -1;
    auto gap = [&](int64_t from, int64_t to) {
      if (to <= from) return;
      gap_bytes += to - from;
      ++gaps;
      if (first_gap < 0) first_gap = from;
    };
    for (const Span& s : spans_) {
      if (s.length <= 0) continue;  // outside the .BIN, or empty: overlaps nothing
      if (s.start < covered_to) {
        Problem(s.number, "text at " + Bytes(s.start, s.length) + " overlaps the text of message " +
                              std::to_string(reaching->number) + " at " +
                              Bytes(reaching->start, reaching->length));
      } else {
        gap(covered_to, s.start);
      }
      if (int64_t{s.start} + s.length > covered_to) {
        covered_to = int64_t{s.start} + s.length;
        reaching = &s;
      }
    }
    gap(covered_to, reader_.text_file_size());
    if (gap_bytes > 0) {
      Warning(reader_.text_path(), 0,
              Plural(gap_bytes, "byte") + " in " + Plural(gaps, "run") +
                  " are no message's text (the first at byte " + std::to_string(first_gap + 1) +
                  ")");
    }
  }

  void CheckSequenceNumbers() {
    std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) {
      return a.sequence != b.sequence ? a.sequence < b.sequence : a.number < b.number;
    });
    for (size_t i = 1, first = 0; i < spans_.size(); ++i) {
      if (spans_[i].sequence != spans_[first].sequence) {
        first = i;
        continue;
      }
      Warning(reader_.path(), spans_[i].number,
              "sequence number " + std::to_string(spans_[i].sequence) +
                  " is also that of message " + std::to_string(spans_[first].number));
    }
  }

  const MessageReader& reader_;
  const FindingSink& report_;
  CheckCounts* counts_;
  std::vector<Span> spans_;
};

// The directory table of the current folder, where one is there whole; it is only read.
std::optional<SysPathsRecord> SysPathsOfCurrentFolder() {
  platform::File table;
  SysPathsRecord paths;
  size_t got = 0;
  if (!table.Open(board_files::kSysPaths, platform::OpenMode::kRead).ok() ||
      !table.ReadAt(0, paths.bytes.data(), paths.bytes.size(), &got).ok() ||
      got != paths.bytes.size()) {
    return std::nullopt;
  }
  return paths;
}

// Whether the board's spool holds message `m` of the base read by `base` as it was posted: an
// entry with the same header and the same text bytes. Then NUL bytes in the text were posted, not
// left by a cut or a power cut since. The spool is the one the directory table of the current
// folder names (a check run from the board's main directory); it is only read.
bool SpoolHoldsSame(MessageReader* base, const Message& m) {
  // No entry holds a longer text: such a text is never read whole here.
  if (m.text_length > spool::kMaxEntryText) return false;
  const std::optional<SysPathsRecord> paths = SysPathsOfCurrentFolder();
  if (!paths) return false;
  MessageReader spool;
  if (!spool.Open(DirPath(*paths, sys_paths::kDataDir, board_files::kSpool)).ok() ||
      spool.kind() != FileKind::kSpool) {
    return false;
  }
  std::string text;
  if (!base->ReadText(m, [&](std::string_view piece) { text += piece; })) return false;
  Message entry;
  while (spool.Next(&entry)) {
    if (entry.header.bytes != m.header.bytes || !entry.text_inside) continue;
    std::string spooled;
    if (spool.ReadText(entry, [&](std::string_view piece) { spooled += piece; }) &&
        spooled == text) {
      return true;
    }
  }
  return false;
}

// The board's directory table of the current folder, where one is whole and its database table
// can be opened: the spool's messages are then looked up in their bases, as --repair does.
std::optional<SysPathsRecord> BoardOfCurrentFolder() {
  std::optional<SysPathsRecord> paths = SysPathsOfCurrentFolder();
  if (platform::File databases;
      !paths || !databases.Open(DatabaseFile(*paths), platform::OpenMode::kRead)) {
    return std::nullopt;
  }
  return paths;
}

// What --repair does with a torn record at the end of the base read by `reader`, as it would
// judge it from this folder: "; --repair ..." or empty.
std::string TornRecordRepair(MessageReader* reader) {
  const int64_t dat_size = reader->file_size();
  if (dat_size % MessageHeaderRecord::kSize == 0) return "";
  const std::optional<SysPathsRecord> board = BoardOfCurrentFolder();
  platform::File bin;
  int64_t bin_size = 0;
  if (reader->text_file_exists() &&
      (!bin.Open(reader->text_path(), platform::OpenMode::kRead).ok() ||
       !bin.Size(&bin_size).ok())) {
    return "";
  }
  const spool::ReadAt read_dat = [reader](int64_t at, char* out, size_t n, size_t* got) {
    return reader->ReadAt(at, out, n, got);
  };
  std::string unread;
  SpoolHeaders headers;
  if (board) {
    headers = [&](std::string_view first_bytes) {
      return spool::WholeSpoolEntriesStartingWith(*board, first_bytes, &unread);
    };
  }
  BaseRepairPlan plan;
  RepairFailure failure;
  if (!PlanTornRecord(reader->path(), dat_size, read_dat, bin_size, spool::ReaderOf(bin), headers,
                      &plan, &failure) ||
      plan.lines.empty()) {
    return "";
  }
  if (!plan.completion.empty() && plan.not_mended == 0) {
    return "; --repair completes it from its whole entry in the spool";
  }
  if (!plan.completion.empty()) {
    return "; a whole header follows it: --repair completes it with NUL bytes so that header "
           "starts on a record boundary";
  }
  return std::string("; --repair cuts it") +
         (board ? "" : " (the spools are looked at only in the board's main folder)");
}

// A spool, judged by the spool unit's survey as --repair judges it: each piece of damage is a
// problem worded as what the repair does with it; each whole entry is checked for NUL bytes in
// its text, which are a warning only where its base holds the same bytes (a file posted so).
bool CheckSpool(MessageReader* reader, bool read_texts, const FindingSink& report,
                CheckCounts* counts) {
  Checker checker(*reader, report, counts);
  const std::optional<SysPathsRecord> board = BoardOfCurrentFolder();
  const std::unique_ptr<spool::Bases> bases = board ? spool::BoardBases(*board) : nullptr;
  const spool::ReadAt read = [reader](int64_t at, char* out, size_t n, size_t* got) {
    return reader->ReadAt(at, out, n, got);
  };
  platform::Status failed;
  const bool surveyed = spool::Survey(
      reader->file_size(), read, bases.get(),
      [&](const spool::Piece& piece) {
        if (piece.kind != spool::Piece::Kind::kWhole) {
          // A torn entry whose header is whole counts among the messages, as a .DAT's does.
          if (std::ssize(piece.header) == spool::kHeaderSize) ++counts->messages;
          checker.Damage(piece, bases != nullptr);
          return true;
        }
        if (piece.after_damage) checker.AfterDamage(piece);
        int64_t number = piece.entry_number;
        for (int64_t at = piece.at; at < piece.end; ++number) {
          Message m;
          size_t got = 0;
          if (!reader
                   ->ReadAt(at, reinterpret_cast<char*>(m.header.bytes.data()),
                            m.header.bytes.size(), &got)
                   .ok() ||
              got != m.header.bytes.size()) {
            return false;
          }
          m.number = number;
          m.text_length = m.header.Int32(mh::kTextLength);
          m.text_at = at + MessageHeaderRecord::kSize;
          m.text_inside = true;
          checker.Add(m);
          at = m.text_at + m.text_length;
          if (!read_texts) continue;
          NulBytes nul;
          std::string text;
          if (!reader->ReadText(m, [&](std::string_view bytes) {
                nul.Add(bytes);
                text += bytes;
              })) {
            return false;
          }
          checker.CheckTextBytes(
              m, nul, nul.count > 0 && bases != nullptr && bases->Proven(m.header, text));
        }
        return true;
      },
      &failed);
  if (!surveyed || reader->failed()) return false;
  checker.Finish();
  // The repair refuses while a writer is at work: said where there is something to repair.
  if (counts->problems > 0 && !IsBackupName(reader->path())) {
    platform::File probe;
    if (probe.OpenDenyingWriters(reader->path()) == platform::WriterState::kWriting) {
      checker.Warning(reader->path(), 0,
                      "another program holds it open for writing: --repair refuses until it has "
                      "closed it");
    }
  }
  return true;
}

}  // namespace

bool CheckMessages(MessageReader* reader, bool read_texts, const FindingSink& report,
                   CheckCounts* counts) {
  *counts = {};
  if (reader->kind() == FileKind::kSpool) return CheckSpool(reader, read_texts, report, counts);
  Checker checker(*reader, report, counts);
  Message m;
  while (reader->Next(&m)) {
    checker.Add(m);
    if (!read_texts || !m.text_inside) continue;
    NulBytes nul;
    // Every text is read once, in header order (file order for a base the board wrote): a disk
    // error in any text shows.
    if (!reader->ReadText(m, [&](std::string_view piece) { nul.Add(piece); })) return false;
    const bool posted_so = nul.longest_run >= kLostTextRun && reader->kind() == FileKind::kBase &&
                           SpoolHoldsSame(reader, m);
    if (reader->failed()) return false;
    checker.CheckTextBytes(m, nul, posted_so);
  }
  if (reader->failed()) return false;
  // A repair's backup is read as it was kept, never repaired: no line promises a repair.
  checker.Finish(IsBackupName(reader->path()) ? "" : TornRecordRepair(reader));
  return true;
}

std::string FindingLine(const Finding& f) {
  std::string line = f.file + ": ";
  if (f.severity == Severity::kWarning) line += "warning: ";
  if (f.message > 0) line += "message " + std::to_string(f.message) + ": ";
  return line + f.what;
}

std::string SummaryLine(const std::string& file, const CheckCounts& counts) {
  return file + ": " + Plural(counts.messages, "message") + ", " +
         Plural(counts.problems, "problem") + ", " + Plural(counts.warnings, "warning");
}

}  // namespace tovak::dump
