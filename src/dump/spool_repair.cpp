// The spool's repair: the spool unit's survey tells the pieces, and this copies the whole ones
// block by block, writes the restored entries and names what it leaves out.
#include "dump/spool_repair.h"

#include <algorithm>
#include <utility>

namespace tovak::dump {
namespace {

// Copies move at most one mebibyte per read, so a whole piece of any length never needs more than
// this much memory at once.
constexpr int64_t kBlock = int64_t{1} << 20;

// Gives the piece's length and its first byte counted from 1: a piece at 100 ending at 350 reads
// "250 bytes from byte 101".
std::string Where(const spool::Piece& p) {
  return Count(p.end - p.at, "byte", "bytes") + " from byte " + std::to_string(p.at + 1);
}

}  // namespace

// Only exactly 1 takes the singular, so 0 and negative counts read as plural ("0 bytes").
std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A torn entry loses nothing when its base gave a whole copy; a run of other bytes loses nothing
// only when every byte is NUL.
bool DamageLoses(const spool::Piece& p) {
  return p.kind == spool::Piece::Kind::kTorn ? p.restored.empty() : !p.all_nul;
}

std::string DamageWords(const spool::Piece& p, bool bases, int64_t size, bool done, bool dry_run) {
  const bool torn = p.kind == spool::Piece::Kind::kTorn;
  const std::string message = torn ? spool::NameTorn(p.header) : "";
  // The hint to cut the file by hand is given only for damage that reaches the file's end, and
  // only by --check or a dry run, never after a repair that wrote.
  const std::string by_hand =
      p.end == size && (!done || dry_run)
          ? "; by hand, where the repair cannot run: cut the file to its first " +
                Count(p.at, "byte", "bytes")
          : "";
  if (done) {
    if (torn && !p.restored.empty()) {
      return "restored " + message + " whole from its base in place of its torn entry (" +
             Where(p) + ")" + by_hand;
    }
    if (!torn) {
      return "dropped " + Where(p) + (p.all_nul ? ", only NUL bytes" : ", no whole entry") +
             by_hand;
    }
    return "dropped " + Where(p) + ", the torn entry of " + message +
           (bases ? ": its base does not hold it whole (" + p.why_not + "): post it again"
                  : ": its base was not looked at (no board tables here); check it there") +
           by_hand;
  }
  if (!torn) {
    return "no whole entry, " + Where(p) + (p.all_nul ? ", only NUL bytes" : "") +
           ": --repair drops them" + by_hand;
  }
  // `kept` is how many header bytes the tear left; below a full header there is no length to
  // quote, so the line counts header bytes instead of text bytes.
  const auto kept = static_cast<int64_t>(p.header.size());
  std::string line = "torn entry of " + message + ", " + Where(p) + ": ";
  if (kept < spool::kHeaderSize) {
    line += "the header is cut short, " + std::to_string(kept) + " of " +
            std::to_string(spool::kHeaderSize) + " bytes";
  } else {
    const MessageHeaderRecord header = spool::HeaderAt(p.header, 0);
    line += "the text is cut short, " + std::to_string(p.end - p.at - spool::kHeaderSize) + " of " +
            std::to_string(header.Int32(message_header::kTextLength)) + " bytes";
  }
  if (!p.restored.empty()) {
    return line + "; --repair writes it whole from its base in their place" + by_hand;
  }
  return line + "; --repair drops them: " +
         (bases ? "its base does not hold it whole (" + p.why_not + "): post it again"
                : "its base is looked at only in the board's main folder; check it there") +
         by_hand;
}

// Survey hands over pieces in file order and this callback decides each one. Whole pieces are
// copied, restored torn entries are written from their base, and the rest are counted as dropped.
// Any false from the callback stops the survey.
bool RepairSpool(const std::string& name, int64_t size, const spool::ReadAt& read,
                 spool::Bases* bases, const SpoolSink& write, SpoolRepairReport* report,
                 RepairFailure* failure) {
  *report = {};
  RepairFailure stopped;
  const auto say = [&](std::string line) { report->lines.push_back(name + ": " + line); };
  // The mended length is counted before the sink is checked, so a run without a sink (a dry run)
  // still reports the size the repair would write.
  const auto emit = [&](std::string_view bytes) {
    report->size += std::ssize(bytes);
    if (!write) return true;
    platform::Status s = write(bytes);
    if (s.ok()) return true;
    stopped = {"the repaired copy could not be written", std::move(s)};
    return false;
  };
  const auto copy = [&](int64_t from, int64_t to) {
    std::string block;
    while (from < to) {
      block.resize(static_cast<size_t>(std::min(to - from, kBlock)));
      size_t got = 0;
      platform::Status s = read(from, block.data(), block.size(), &got);
      // A short read fails the repair even when the status is ok, since a missing block would
      // silently shorten a whole entry.
      if (!s.ok() || got != block.size()) {
        stopped = {"cannot be read", std::move(s)};
        return false;
      }
      if (!emit(block)) return false;
      from += std::ssize(block);
    }
    return true;
  };
  platform::Status failed;
  const bool ok = spool::Survey(
      size, read, bases,
      [&](const spool::Piece& p) {
        switch (p.kind) {
          case spool::Piece::Kind::kWhole:
            if (!copy(p.at, p.end)) return false;
            if (p.after_damage) {
              report->salvaged += p.entries;
              say("salvaged " + Count(p.entries, "whole entry", "whole entries") +
                  " after the damage, bytes " + std::to_string(p.at + 1) + "-" +
                  std::to_string(p.end));
            } else {
              report->kept += p.entries;
            }
            return true;
          case spool::Piece::Kind::kTorn:
            if (!p.restored.empty()) {
              if (!emit(p.restored)) return false;
              ++report->restored;
              // No sink means a dry run, so the by-hand hint stays in the line.
              say(DamageWords(p, bases != nullptr, size, true, !write));
              return true;
            }
            // A torn entry with no whole copy in its base is dropped and counted like a run of
            // bytes that are no entry.
            [[fallthrough]];
          case spool::Piece::Kind::kBytes:
            ++report->dropped_runs;
            report->dropped_bytes += p.end - p.at;
            report->lost = report->lost || DamageLoses(p);
            say(DamageWords(p, bases != nullptr, size, true, !write));
            return true;
        }
        return true;
      },
      &failed);
  if (ok) return true;
  // An empty `stopped` means neither copy nor emit failed: the survey's own read failed, and
  // `failed` holds its status.
  if (stopped.why.empty()) stopped = {"cannot be read", std::move(failed)};
  stopped.why = name + ": " + stopped.why;
  *failure = std::move(stopped);
  return false;
}

}  // namespace tovak::dump
