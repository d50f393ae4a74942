// Spools whose whole entries the target knows, with random damage among them: the repair (without
// the board's tables) keeps every known whole entry before the damage, and after it every one a
// chain to the end proves, in order; it writes only whole entries, and a second repair of what it
// wrote changes nothing.
//
// Input: a list of pieces, each a control byte and its bytes. Control bits 0-5: a length; bit 6:
// damage (the bytes as they come, up to 64 times the length) instead of an entry (a text of 7
// times the length); bit 7: the entry is torn (its first bytes only). Only the first damage or
// torn entry is made; what follows it is whole entries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/message_header.h"
#include "dump/spool_repair.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_spool.h"

namespace {

using tovak::MessageHeaderRecord;
namespace mh = tovak::message_header;

using fuzz_spool::EntryOf;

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

std::string Repair(const std::string& file, tovak::dump::SpoolRepairReport* report) {
  const auto read = fuzz_spool::StatusReaderOf(file);
  std::string out;
  tovak::dump::RepairFailure error;
  FUZZ_CHECK(tovak::dump::RepairSpool(
      "SPOOL.NET", std::ssize(file), read, nullptr,
      [&out](std::string_view bytes) {
        out += bytes;
        return tovak::platform::Status();
      },
      report, &error));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file;
  std::vector<std::string> before;  // whole entries before the damage
  std::vector<std::string> after;   // whole entries after it
  bool damaged = false;
  int64_t damage_at = -1;
  size_t at = 0;
  for (int32_t sequence = 1; at < size; ++sequence) {
    const uint8_t control = data[at++];
    const bool damage = (control & 0x40) != 0 && !damaged;
    const bool torn = (control & 0x80) != 0 && !damaged;
    const size_t want = static_cast<size_t>(control & 0x3F) * (damage ? 64 : 7);
    const size_t n = std::min(want, size - at);
    const std::string_view piece(reinterpret_cast<const char*>(data + at), n);
    at += n;
    if (damage || torn) damage_at = std::ssize(file);
    if (damage) {
      file += piece;
      damaged = n > 0;
      continue;
    }
    const std::string entry = EntryOf(piece, sequence);
    if (torn) {
      file += entry.substr(0, (n * 97 + 1) % entry.size());
      damaged = true;
    } else {
      (damaged ? after : before).push_back(entry);
      file += entry;
    }
  }

  tovak::dump::SpoolRepairReport report;
  const std::string mended = Repair(file, &report);
  std::vector<std::string> entries;
  FUZZ_CHECK(EntriesOf(mended, &entries));
  // Nothing whole is lost: the entries before the damage come first, as they were. The entries
  // after it, which chain to the end of the file, follow in order where the walk stops at the
  // damage (where it reads the damage's first bytes as an entry that ends among them, telling
  // them from a text's bytes takes the board's tables).
  FUZZ_CHECK(entries.size() >= before.size());
  FUZZ_CHECK(std::equal(before.begin(), before.end(), entries.begin()));
  const auto read = fuzz_spool::StatusReaderOf(file);
  if (damage_at < 0 ||
      tovak::dump::spool_view::WalkWholeEntries(std::ssize(file), read, 0).whole_end == damage_at) {
    size_t found = 0;
    for (size_t i = before.size(); i < entries.size() && found < after.size(); ++i) {
      if (entries[i] == after[found]) ++found;
    }
    FUZZ_CHECK(found == after.size());
  }
  FUZZ_CHECK(report.Needed() == (mended != file));

  // A second repair changes nothing.
  tovak::dump::SpoolRepairReport again;
  FUZZ_CHECK(Repair(mended, &again) == mended);
  FUZZ_CHECK(!again.Needed());
  return 0;
}
