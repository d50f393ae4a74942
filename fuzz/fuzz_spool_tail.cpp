// Spools whose whole entries the target knows, with arbitrary damage after them, and whole entries
// again after the damage (an old tear): when the spool's tail is judged one torn append, cutting
// it must lose no known whole entry. The chains that the backward pass finds must really reach
// the end of the file.
//
// Input: a list of entries, each a control byte and its text. Control bits 0-5: the text length
// (times 7); bit 6: the damage instead (its bytes taken as they come, up to 64 times the length);
// bit 7: a NUL run of that length comes first, as damage. The first damage is the only one inside
// the file: after it every entry is whole, and later damage bits and NUL runs are ignored. An
// entry cut short by the input's end is a torn tail, after damage too (a spool torn twice): NUL
// bytes with bit 7, otherwise the first bytes of its entry, a header cut short or not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/message_header.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_spool.h"
#include "spool/spool_judge.h"

namespace {

using tovak::MessageHeaderRecord;
namespace spool = tovak::spool;
namespace mh = tovak::message_header;

struct Known {
  std::string bytes;
  int64_t at = 0;
};

using fuzz_spool::EntryOf;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file;
  std::vector<Known> known;
  size_t at = 0;
  bool damaged = false;
  for (int32_t sequence = 1; at < size; ++sequence) {
    const uint8_t control = data[at++];
    if ((control & 0x80) != 0 && !damaged) {
      file += std::string(control & 0x3F, '\0');
      damaged = (control & 0x3F) != 0;
    }
    const bool damage = (control & 0x40) != 0 && !damaged;
    const size_t want = static_cast<size_t>(control & 0x3F) * (damage ? 64 : 7);
    const size_t n = std::min(want, size - at);
    const std::string_view piece(reinterpret_cast<const char*>(data + at), n);
    at += n;
    if (damage) {
      file += piece;
      damaged = true;
    } else if (n < want) {
      const std::string entry = EntryOf(piece, sequence);
      file += (control & 0x80) != 0 ? std::string(n + 1, '\0')
                                    : entry.substr(0, (n * 97 + 1) % entry.size());
    } else {
      known.push_back({EntryOf(piece, sequence), static_cast<int64_t>(file.size())});
      file += known.back().bytes;
    }
  }

  const auto read = fuzz_spool::ReaderOf(file);
  const auto total = static_cast<int64_t>(file.size());
  const spool::Walk walk = spool::WalkSpool(total, read);
  FUZZ_CHECK(walk.whole_end <= total);
  // A chain found reaches the end, entry after entry.
  const int64_t last_at = std::max<int64_t>(0, total - 582 - spool::kMaxEntryText);
  const spool::WholeRun run = spool::FindWholeRun(
      std::string_view(file).substr(static_cast<size_t>(last_at)), last_at, last_at - 1);
  if (run.start >= 0) {
    int64_t entry = run.start;
    int64_t entries = 0;
    while (entry < total) {
      MessageHeaderRecord header;
      FUZZ_CHECK(total - entry >= 582);
      std::memcpy(header.bytes.data(), file.data() + entry, 582);
      FUZZ_CHECK(spool::PlausibleHeader(header));
      entry += 582 + header.Int32(mh::kTextLength);
      ++entries;
    }
    FUZZ_CHECK(entry == total);
    FUZZ_CHECK(entries == run.entries);
  }

  // A cut keeps every known whole entry.
  const int64_t window_at = spool::TailWindowStart(walk.whole_end);
  const std::string_view window = std::string_view(file).substr(static_cast<size_t>(window_at));
  const auto names_database = [](std::string_view name) { return name == "GENERAL "; };
  if (spool::JudgeStructure(walk, window, window_at, false, names_database).torn_append) {
    FUZZ_CHECK(walk.tail == spool::Tail::kTorn);
    for (const Known& k : known) {
      FUZZ_CHECK(k.at + std::ssize(k.bytes) <= walk.whole_end);
    }
  }
  return 0;
}
