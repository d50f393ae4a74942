// Spools whose whole entries the target knows, with random damage among them, repaired with bases
// held in memory: every whole entry is kept in order; the torn entry comes back whole from its
// base or its bytes are named as dropped; nothing else is added (an entry the repair writes is a
// known one, the torn message whole, or bytes the damage itself holds); the report (what --check
// says and --repair --dry-run prints) is the survey's own pieces, the same ranges and counts; and a
// second repair of what it wrote changes nothing.
//
// Input: a list of pieces, each a control byte and its bytes. Control bits 0-5: a length; bit 6:
// damage (the bytes as they come, up to 64 times the length) instead of an entry (a text of 7
// times the length); bit 7: the entry is torn (its first bytes only). Only the first damage or
// torn entry is made; what follows it is whole entries. An entry whose sequence number is odd is
// in its base; the others are not (a base that lost them, or an area since removed).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/message_header.h"
#include "dump/spool_repair.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_spool.h"
#include "spool/spool_survey.h"

namespace {

using tovak::MessageHeaderRecord;
namespace mh = tovak::message_header;
namespace spool = tovak::spool;

using fuzz_spool::EntryOf;

// Bases in memory: header bytes and text of each message they hold.
class MemoryBases : public spool::Bases {
 public:
  std::map<std::string, std::string> held;

  bool Proven(const MessageHeaderRecord& header, std::string_view text) override {
    const auto found = held.find(tovak::Bytes(header));
    return found != held.end() && found->second == text;
  }
  spool::BaseCopy Restore(std::string_view torn) override {
    const std::string_view header = torn.substr(0, std::min<size_t>(torn.size(), 582));
    const std::string_view text = torn.size() > 582 ? torn.substr(582) : std::string_view();
    int matches = 0;
    spool::BaseCopy copy;
    for (const auto& [h, t] : held) {
      if (!std::string_view(h).starts_with(header)) continue;
      ++matches;
      copy.header_stored = header.size() == 582;
      if (std::string_view(t).starts_with(text)) copy.entry = h + t;
    }
    if (matches != 1) return {"", "not held", false};
    if (copy.entry.empty()) copy.why_not = "another text";
    return copy;
  }
};

// The entries of a spool that walks whole to its end; false when it does not.
bool EntriesOf(const std::string& spool, std::vector<std::string>* entries) {
  for (size_t at = 0; at < spool.size();) {
    if (spool.size() - at < 582) return false;
    MessageHeaderRecord header;
    std::memcpy(header.bytes.data(), spool.data() + at, 582);
    const int32_t length = header.Int32(mh::kTextLength);
    if (header.Int32(mh::kTextOffset) < 1 || length < 0 ||
        spool.size() - at - 582 < static_cast<size_t>(length)) {
      return false;
    }
    entries->push_back(spool.substr(at, 582 + static_cast<size_t>(length)));
    at += 582 + static_cast<size_t>(length);
  }
  return true;
}

std::string Repair(const std::string& file, spool::Bases* bases, bool dry_run,
                   tovak::dump::SpoolRepairReport* report) {
  const auto read = fuzz_spool::ReaderOf(file);
  std::string out;
  tovak::dump::RepairFailure error;
  const tovak::dump::SpoolSink sink = [&out](std::string_view bytes) {
    out += bytes;
    return tovak::platform::Status();
  };
  FUZZ_CHECK(tovak::dump::RepairSpool("SPOOL.NET", std::ssize(file), read, bases,
                                      dry_run ? nullptr : sink, report, &error));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file;
  std::vector<std::string> before;  // whole entries before the damage
  std::vector<std::string> after;   // whole entries after it
  std::string torn_entry;           // the torn entry whole, where the damage is one
  std::string damage;               // the damage's bytes
  int64_t torn_at = -1;
  MemoryBases bases;
  bool damaged = false;
  size_t at = 0;
  for (int32_t sequence = 1; at < size; ++sequence) {
    const uint8_t control = data[at++];
    const bool is_damage = (control & 0x40) != 0 && !damaged;
    const bool torn = (control & 0x80) != 0 && !damaged;
    const size_t want = static_cast<size_t>(control & 0x3F) * (is_damage ? 64 : 7);
    const size_t n = std::min(want, size - at);
    const std::string_view piece(reinterpret_cast<const char*>(data + at), n);
    at += n;
    if (is_damage) {
      file += piece;
      damage = piece;
      damaged = n > 0;
      continue;
    }
    const std::string entry = EntryOf(piece, sequence);
    if (sequence % 2 == 1) bases.held[entry.substr(0, 582)] = entry.substr(582);
    if (torn) {
      damage = entry.substr(0, (n * 97 + 1) % entry.size());
      torn_at = std::ssize(file);
      file += damage;
      torn_entry = entry;
      damaged = true;
    } else {
      (damaged ? after : before).push_back(entry);
      file += entry;
    }
  }

  tovak::dump::SpoolRepairReport report;
  const std::string mended = Repair(file, &bases, false, &report);
  std::vector<std::string> entries;
  FUZZ_CHECK(EntriesOf(mended, &entries));

  // Every whole entry kept, in order: the ones before the damage first, as they were, then the
  // ones after it.
  FUZZ_CHECK(entries.size() >= before.size());
  FUZZ_CHECK(std::equal(before.begin(), before.end(), entries.begin()));
  // (Unless the bytes after the torn entry are the very bytes it lost, and its base holds it:
  // then it is proven whole, and the entries whose first bytes it holds are damage.)
  const bool torn_reads_whole =
      !torn_entry.empty() && bases.held.contains(torn_entry.substr(0, 582)) &&
      file.compare(static_cast<size_t>(torn_at), torn_entry.size(), torn_entry) == 0;
  size_t found = 0;
  for (size_t i = before.size(); i < entries.size() && found < after.size(); ++i) {
    if (entries[i] == after[found]) ++found;
  }
  FUZZ_CHECK(found == after.size() || torn_reads_whole);
  // Nothing else added: each entry is a known one, the torn message whole from its base, or
  // bytes the damage itself holds that read as a whole entry.
  for (const std::string& e : entries) {
    FUZZ_CHECK(std::find(before.begin(), before.end(), e) != before.end() ||
               std::find(after.begin(), after.end(), e) != after.end() || e == torn_entry ||
               damage.find(e) != std::string::npos);
  }
  // The torn entry is restored, or its bytes are named as dropped.
  if (!torn_entry.empty() &&
      std::find(entries.begin(), entries.end(), torn_entry) == entries.end()) {
    FUZZ_CHECK(report.dropped_runs > 0);
  }
  FUZZ_CHECK(report.Needed() == (mended != file));
  FUZZ_CHECK(report.size == std::ssize(mended));

  // What --check says is what the repair does: the survey's pieces, the same ranges and counts.
  int64_t dropped_runs = 0;
  int64_t dropped_bytes = 0;
  int64_t restored = 0;
  tovak::platform::Status failed;
  std::vector<std::string> ranges;  // the check's, in its words
  FUZZ_CHECK(spool::Survey(
      std::ssize(file), fuzz_spool::ReaderOf(file), &bases,
      [&](const spool::Piece& p) {
        if (p.kind == spool::Piece::Kind::kWhole) return true;
        if (!p.restored.empty()) {
          ++restored;
        } else {
          ++dropped_runs;
          dropped_bytes += p.end - p.at;
        }
        const std::string range = tovak::dump::Count(p.end - p.at, "byte", "bytes") +
                                  " from byte " + std::to_string(p.at + 1);
        FUZZ_CHECK(tovak::dump::DamageWords(p, true, std::ssize(file), false).find(range) !=
                   std::string::npos);
        ranges.push_back(range);
        return true;
      },
      &failed));
  FUZZ_CHECK(dropped_runs == report.dropped_runs);
  FUZZ_CHECK(dropped_bytes == report.dropped_bytes);
  FUZZ_CHECK(restored == report.restored);
  tovak::dump::SpoolRepairReport dry;
  FUZZ_CHECK(Repair(file, &bases, true, &dry).empty());
  FUZZ_CHECK(dry.dropped_bytes == report.dropped_bytes && dry.restored == report.restored &&
             dry.size == report.size);
  // Each damage line of the dry run names the same bytes as the check's.
  size_t next = 0;
  for (const std::string& line : dry.lines) {
    if (line.find("salvaged") != std::string::npos) continue;
    FUZZ_CHECK(next < ranges.size() && line.find(ranges[next]) != std::string::npos);
    ++next;
  }
  FUZZ_CHECK(next == ranges.size());

  // A second repair changes nothing.
  tovak::dump::SpoolRepairReport again;
  FUZZ_CHECK(Repair(mended, &bases, false, &again) == mended);
  FUZZ_CHECK(!again.Needed());
  return 0;
}
