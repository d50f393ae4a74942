// Message bases whose messages the target knows, with a whole spool copy of some, and random
// damage: texts lost to NUL bytes, the .BIN cut, a record of NUL bytes, a torn record at the end of
// the .DAT, a header that claims more or other bytes. The repair writes over no byte of the .BIN
// that is not NUL, moves no record, writes only whole spool copies of the very headers that claim
// them, and a second repair of what it wrote changes nothing.
//
// Input: a count of messages; per message a control byte (bits 0-4: a text of 3 times that many
// bytes, from the input; bit 5: a whole copy in the spool; bit 6: that copy's text differs) and its
// bytes; then damage, each a kind byte and two bytes of where.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/message_header.h"
#include "dump/base_repair.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_spool.h"

namespace {

using tovak::MessageHeaderRecord;
namespace mh = tovak::message_header;
using Spool = std::map<std::string, std::string>;  // a header's bytes, its copy's text

constexpr size_t kHeader = MessageHeaderRecord::kSize;

struct Mended {
  tovak::dump::BaseRepairPlan plan;
  std::string dat;
  std::string bin;
};

Mended Repair(const std::string& dat, const std::string& bin, const Spool& spool) {
  Mended m;
  tovak::dump::RepairFailure error;
  const tovak::dump::SpoolCopies copies = [&](const std::vector<MessageHeaderRecord>& headers,
                                              std::vector<std::string>* texts) {
    for (const MessageHeaderRecord& h : headers) {
      const auto found = spool.find(tovak::Bytes(h));
      texts->push_back(found == spool.end() ? "" : found->second);
    }
  };
  FUZZ_CHECK(tovak::dump::PlanBaseRepair("B.DAT", std::ssize(dat), fuzz_spool::StatusReaderOf(dat),
                                         std::ssize(bin), fuzz_spool::StatusReaderOf(bin), copies,
                                         &m.plan, &error));
  m.dat = dat.substr(0, static_cast<size_t>(m.plan.records) * kHeader);
  tovak::platform::Status failed;
  FUZZ_CHECK(tovak::dump::WriteMendedText(std::ssize(bin), fuzz_spool::StatusReaderOf(bin), m.plan,
                                          [&m](int64_t at, const std::string& bytes) {
                                            FUZZ_CHECK(at == std::ssize(m.bin));
                                            m.bin += bytes;
                                            return tovak::platform::Status();
                                          },
                                          &failed));
  return m;
}

// Reads the input a byte at a time, 0 past its end.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  std::string dat;
  std::string bin;
  Spool spool;
  const int messages = in.next() % 16 + 1;
  for (int i = 0; i < messages; ++i) {
    const uint8_t control = in.next();
    std::string text(static_cast<size_t>(control & 0x1F) * 3, 'x');
    for (char& c : text) c = static_cast<char>(in.next());
    MessageHeaderRecord header;
    header.SetInt32(mh::kSequenceNumber, 100 + i);
    header.SetText(mh::kDatabaseName, "GENERAL");
    header.SetInt32(mh::kTextOffset, static_cast<int32_t>(bin.size()) + 1);
    header.SetInt32(mh::kTextLength, static_cast<int32_t>(text.size()));
    dat += tovak::Bytes(header);
    if ((control & 0x20) != 0) {
      std::string copy = text;
      if ((control & 0x40) != 0 && !copy.empty()) copy[copy.size() / 2] ^= 0x55;
      spool[tovak::Bytes(header)] = copy;
    }
    bin += text;
  }
  bool torn = false;
  while (in.more()) {
    const uint8_t kind = in.next() % 5;
    const size_t where = static_cast<size_t>(in.next()) << 8 | in.next();
    const size_t records = dat.size() / kHeader;
    const size_t record = where % records;
    switch (kind) {
      case 0:  // text lost to NUL bytes
        if (!bin.empty()) {
          const size_t from = where % bin.size();
          std::fill_n(bin.begin() + static_cast<std::ptrdiff_t>(from),
                      std::min<size_t>(where % 61 + 1, bin.size() - from), '\0');
        }
        break;
      case 1:  // the .BIN cut
        bin.resize(where % (bin.size() + 1));
        break;
      case 2:  // a record of NUL bytes
        std::fill_n(dat.begin() + static_cast<std::ptrdiff_t>(record * kHeader), kHeader, '\0');
        break;
      case 3:  // a torn record at the end, once
        if (!torn) dat += dat.substr(record * kHeader, where % (kHeader - 1) + 1);
        torn = true;
        break;
      default: {  // a header that claims other bytes
        MessageHeaderRecord header;
        std::copy_n(dat.data() + record * kHeader, kHeader, header.bytes.begin());
        header.SetInt32(mh::kTextOffset,
                        header.Int32(mh::kTextOffset) + static_cast<int32_t>(where % 7) - 3);
        header.SetInt32(mh::kTextLength,
                        header.Int32(mh::kTextLength) + static_cast<int32_t>(where / 7 % 9) - 4);
        std::copy(header.bytes.begin(), header.bytes.end(),
                  dat.begin() + static_cast<std::ptrdiff_t>(record * kHeader));
      }
    }
  }

  const Mended m = Repair(dat, bin, spool);
  // No record moves or changes; only a torn one at the end is cut.
  FUZZ_CHECK(m.dat.size() / kHeader == dat.size() / kHeader);
  FUZZ_CHECK(dat.starts_with(m.dat));
  // No byte of the .BIN that is not NUL is written over, and it only grows.
  FUZZ_CHECK(m.bin.size() >= bin.size());
  for (size_t i = 0; i < bin.size(); ++i) FUZZ_CHECK(bin[i] == '\0' || m.bin[i] == bin[i]);
  // Each mend is the whole spool copy of a header that claims exactly its bytes.
  for (const tovak::dump::TextMend& mend : m.plan.mends) {
    bool claimed = false;
    for (size_t r = 0; r < m.dat.size() / kHeader && !claimed; ++r) {
      const std::string header = m.dat.substr(r * kHeader, kHeader);
      const auto copy = spool.find(header);
      MessageHeaderRecord h;
      std::copy_n(header.data(), kHeader, h.bytes.begin());
      claimed = copy != spool.end() && copy->second == mend.text &&
                h.Int32(mh::kTextOffset) - 1 == mend.offset;
    }
    FUZZ_CHECK(claimed);
    FUZZ_CHECK(m.bin.compare(static_cast<size_t>(mend.offset), mend.text.size(), mend.text) == 0);
  }
  FUZZ_CHECK(std::ssize(m.plan.lines) ==
             std::ssize(m.plan.mends) + m.plan.not_mended + (m.plan.torn_tail > 0 ? 1 : 0));

  // A second repair changes nothing, and names the same messages.
  const Mended again = Repair(m.dat, m.bin, spool);
  FUZZ_CHECK(!again.plan.Needed());
  FUZZ_CHECK(again.bin == m.bin);
  FUZZ_CHECK(again.plan.not_mended == m.plan.not_mended);
  return 0;
}
