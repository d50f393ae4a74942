// The survey of a whole spool: runs of whole entries are walked header by header, and at each
// damage a scan looks forward byte by byte, through a block window, for the next entry proven
// whole. The rules are stated in spool_survey.h.
#include "spool/spool_survey.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "bbsdata/board_files.h"
#include "bbsdata/databases.h"
#include "bbsdata/message_base_files.h"
#include "common/strings.h"

namespace tovak::spool {
namespace {

namespace mh = message_header;
constexpr auto kHeader = static_cast<size_t>(kHeaderSize);

class Surveyor {
 public:
  Surveyor(int64_t size, const ReadAt& read, Bases* bases, const PieceSink& sink)
      : size_(size), read_(read), bases_(bases), sink_(sink), blocks_(size, read) {}

  bool Run(platform::Status* failed) {
    int64_t at = 0;
    int64_t number = 1;  // the next entry's number
    bool after_damage = false;
    while (at < size_) {
      const Walk walk = WalkSpool(size_, read_, at);
      if (walk.tail == Tail::kUnreadable) return Fail(failed, walk.failed);
      int64_t damage = walk.whole_end;
      int64_t entries = walk.entries;
      if (damage < size_ && entries > 0) {
        std::vector<int64_t> starts;
        if (!StartsBefore(at, damage, &starts)) return Fail(failed, blocks_.failed());
        std::unordered_set<int64_t> walked(starts.begin(), starts.end());
        walked.insert(damage);
        for (size_t i = 0; i < starts.size(); ++i) {
          const int64_t end = i + 1 < starts.size() ? starts[i + 1] : damage;
          if (StartInside(starts[i], end, walked) && !ProvenAt(starts[i])) {
            entries -= static_cast<int64_t>(starts.size() - i);
            damage = starts[i];
            break;
          }
        }
      }
      if (entries > 0) {
        Piece whole;
        whole.at = at;
        whole.end = damage;
        whole.entries = entries;
        whole.entry_number = number;
        whole.after_damage = after_damage;
        if (!sink_(whole)) return false;
        number += entries;
      }
      if (damage >= size_) break;
      at = Damage(damage, number);
      if (at < 0) return Fail(failed, blocks_.failed());
      ++number;
      after_damage = true;
    }
    if (blocks_.broken()) return Fail(failed, blocks_.failed());
    return !stopped_;
  }

 private:
  bool Fail(platform::Status* failed, const platform::Status& why) {
    *failed = why;
    return false;
  }

  // The starts of the whole entries from `from` to `end` that begin where a torn entry's claim
  // could reach past `end` (TailWindowStart), in order; false on a read error.
  bool StartsBefore(int64_t from, int64_t end, std::vector<int64_t>* starts) {
    const int64_t window = TailWindowStart(end);
    while (from < end) {
      const int64_t next = blocks_.WholeEntryEnd(from);
      if (next < 0) return false;
      if (from >= window) starts->push_back(from);
      from = next;
    }
    return true;
  }

  std::string_view NameAt(int64_t at) {
    const char* bytes = blocks_.At(at, kHeader);
    return bytes == nullptr ? std::string_view()
                            : DatabaseNameAt(std::string_view(bytes, kHeader), 0);
  }

  int32_t MarkerAt(int64_t at) {
    const char* bytes = blocks_.At(at, kHeader);
    return bytes == nullptr ? -1 : HeaderAt({bytes, kHeader}, 0).Int16(mh::kMarker);
  }

  // Whether the entry whose header starts at `at` is proven whole by its base.
  bool ProvenAt(int64_t at) {
    if (bases_ == nullptr) return false;
    if (const auto known = proven_.find(at); known != proven_.end()) return known->second;
    bool proven = false;
    const char* bytes = blocks_.At(at, kHeader);
    const int64_t end = blocks_.WholeEntryEnd(at);
    if (bytes != nullptr && end >= 0 && NameIsText(DatabaseNameAt({bytes, kHeader}, 0))) {
      const MessageHeaderRecord header = HeaderAt({bytes, kHeader}, 0);
      std::string text(static_cast<size_t>(end - at - kHeaderSize), '\0');
      size_t got = 0;
      if (read_(at + kHeaderSize, text.data(), text.size(), &got).ok() && got == text.size()) {
        proven = bases_->Proven(header, text);
      }
    }
    proven_[at] = proven;
    return proven;
  }

  // Whether the bytes from `at` to the end are a torn end: a whole header whose text runs past
  // the end, or only NUL bytes from there. (A header cut short is not: a chain that lands
  // anywhere in the last 581 bytes would count.)
  bool TornEndAt(int64_t at) {
    if (at >= size_) return false;
    if (size_ - at >= kHeaderSize) {
      const char* bytes = blocks_.At(at, kHeader);
      if (bytes == nullptr) return false;
      const int64_t end = EntryEnd(std::string_view(bytes, kHeader), 0);
      if (end >= 0 && end + at > size_) return true;
    }
    // Only NUL bytes count where they begin: an entry's last byte is rarely NUL, and a chain that
    // merely lands among them proves nothing.
    const char* before = at > 0 ? blocks_.At(at - 1, 1) : nullptr;
    if (before == nullptr || *before == '\0') return false;
    bool ok = true;
    return blocks_.AllNul(at, &ok) && ok;
  }

  // The chain of whole entries from `at`: their starts, and where it stops (the end of the file,
  // or where no whole entry starts). With `meet`, it stops early at a start `meet` holds (not
  // `at`), answered in `*met`.
  int64_t Chain(int64_t at, std::vector<int64_t>* starts,
                const std::unordered_set<int64_t>* meet = nullptr, bool* met = nullptr) {
    while (at < size_) {
      if (meet != nullptr && !starts->empty() && meet->contains(at)) {
        *met = true;
        return at;
      }
      const int64_t end = blocks_.WholeEntryEnd(at);
      if (end < 0) return at;
      starts->push_back(at);
      at = end;
    }
    return at;
  }

  // Whether a chain whose entries start at `starts` and which stops at `stop` is proven whole.
  bool ChainProven(const std::vector<int64_t>& starts, int64_t stop) {
    if (stop == size_ || TornEndAt(stop)) return true;
    return std::any_of(starts.begin(), starts.end(), [this](int64_t s) { return ProvenAt(s); });
  }

  // Whether the whole entry at `at` is proven whole, by its place or its base.
  bool Trusted(int64_t at) {
    if (const auto known = trusted_.find(at); known != trusted_.end()) return known->second;
    std::vector<int64_t> starts;
    const int64_t stop = Chain(at, &starts);
    const bool proven = ChainProven(starts, stop);
    // Every start of a chain that stops at the end or at a torn end is proven; otherwise only
    // the one asked of.
    for (const int64_t s : starts) {
      if (s == at || proven) trusted_[s] = proven;
    }
    return proven;
  }

  // Whether an entry proven whole starts inside the entry the walk took as whole from `from` to
  // `to`, whose chain never meets `walked`: the walk's starts and where it stopped.
  bool StartInside(int64_t from, int64_t to, const std::unordered_set<int64_t>& walked) {
    // Inside its header a start reads that header's own fields, or the next one's, a few bytes
    // on: there it needs the marker field every header has too (a torn entry of a few bytes, read
    // with the next entry as one header, hides that entry a few bytes on).
    for (int64_t s = from + 1; s < to; ++s) {
      if (blocks_.WholeEntryEnd(s) < 0) {
        if (blocks_.broken()) return false;
        continue;
      }
      const std::string_view name = NameAt(s);
      if (!NameIsShaped(name) || (s < from + kHeaderSize && MarkerAt(s) != 1)) continue;
      std::vector<int64_t> starts;
      bool met = false;
      const int64_t stop = Chain(s, &starts, &walked, &met);
      if (!met && ChainProven(starts, stop)) return true;
    }
    return false;
  }

  std::string BytesAt(int64_t at, int64_t n) {
    std::string bytes(static_cast<size_t>(n), '\0');
    size_t got = 0;
    if (n > 0 && (!read_(at, bytes.data(), bytes.size(), &got).ok() || got != bytes.size())) {
      return {};
    }
    return bytes;
  }

  // The damage from `at`: finds the next start proven whole, hands on what lies between, and
  // answers that start (the end of the file where none follows); -1 on a read error.
  int64_t Damage(int64_t at, int64_t number) {
    const char* first = size_ - at >= kHeaderSize ? blocks_.At(at, kHeader) : nullptr;
    const bool header_whole =
        first != nullptr && EntryEnd(std::string_view(first, kHeader), 0) >= 0;
    const std::string first_bytes = header_whole ? std::string(first, kHeader) : "";
    bool stored = false;
    if (header_whole && bases_ != nullptr) stored = bases_->Restore(first_bytes).header_stored;
    // No entry starts inside a header stored in its base; inside any other whole header only one
    // whose DatabaseName is text.
    const int64_t no_start_to =
        stored ? at + std::max<int64_t>(1, HeaderReach({first_bytes.data(), kHeader})) : at + 1;
    const int64_t named_to = header_whole ? at + kHeaderSize : at;
    int64_t next = std::max(at + 1, no_start_to);
    for (; next < size_; ++next) {
      if (blocks_.WholeEntryEnd(next) < 0) {
        if (blocks_.broken()) return -1;
        continue;
      }
      // Inside the whole header, a name of text, or one padded with NUL bytes in a start that has
      // the marker field (the header's own fields a few bytes on rarely give it 1).
      const std::string_view name = NameAt(next);
      if (next < named_to ? !NameIsText(name) && !(NameIsShaped(name) && MarkerAt(next) == 1)
                          : !NameIsShaped(name)) {
        continue;
      }
      if (Trusted(next)) break;
    }
    next = std::min(next, size_);
    if (blocks_.broken()) return -1;
    // A start a few bytes before a header reads text fields of that header as its name and its
    // zero fields as a short length, and its chain may land on whole entries. The marker field
    // is 1 in every header and rarely so in such bytes: a start with it inside the entry found
    // is the real one.
    if (next < size_ && MarkerAt(next) != 1) {
      const int64_t end = blocks_.WholeEntryEnd(next);
      for (int64_t s = next + 1; s < end; ++s) {
        if (blocks_.WholeEntryEnd(s) >= 0 && MarkerAt(s) == 1 && NameIsShaped(NameAt(s)) &&
            Trusted(s)) {
          next = s;
          break;
        }
      }
      if (blocks_.broken()) return -1;
    }

    Piece piece;
    piece.at = at;
    piece.end = next;
    piece.entry_number = number;
    const int64_t header_bytes = std::min(next - at, kHeaderSize);
    bool ok = true;
    piece.all_nul = PieceAllNul(at, next, &ok);
    if (!ok) return -1;
    // One torn entry: its header cut short through its SequenceNumber, or whole and claiming more
    // than the bytes up to the next entry (else they are more than one entry can be).
    const bool one_entry =
        header_bytes < kHeaderSize ||
        (header_whole && EntryEnd(std::string_view(BytesAt(at, kHeaderSize)), 0) + at > next);
    if (!piece.all_nul && header_bytes >= kRestorePrefix && one_entry) {
      piece.kind = Piece::Kind::kTorn;
      piece.header = BytesAt(at, header_bytes);
      if (piece.header.empty()) return -1;
      if (bases_ != nullptr) {
        BaseCopy copy =
            bases_->Restore(header_bytes == kHeaderSize ? BytesAt(at, next - at) : piece.header);
        piece.restored = std::move(copy.entry);
        piece.why_not = std::move(copy.why_not);
      }
    } else {
      piece.kind = Piece::Kind::kBytes;
    }
    if (!sink_(piece)) {
      stopped_ = true;
      return size_;
    }
    return next;
  }

  // Whether every byte from `at` to `end` is NUL.
  bool PieceAllNul(int64_t at, int64_t end, bool* ok) {
    *ok = true;
    for (; at < end; ++at) {
      const char* b = blocks_.At(at, 1);
      if (b == nullptr) return !(*ok = false);
      if (*b != '\0') return false;
    }
    return true;
  }

  int64_t size_;
  const ReadAt& read_;
  Bases* bases_;
  const PieceSink& sink_;
  Blocks blocks_;
  std::unordered_map<int64_t, bool> proven_;
  std::unordered_map<int64_t, bool> trusted_;
  bool stopped_ = false;
};

}  // namespace

bool Survey(int64_t size, const ReadAt& read, Bases* bases, const PieceSink& sink,
            platform::Status* failed) {
  *failed = {};
  return Surveyor(size, read, bases, sink).Run(failed);
}

namespace {

// Calls `each(header, read_text)` for every whole entry of the board's spools, before each one's
// first damage; `read_text(&text)` reads that entry's text, false on a failure.
template <typename Each>
void EachWholeSpoolEntry(const SysPathsRecord& paths, std::string* unread, const Each& each) {
  for (const char* name : {board_files::kSpool, board_files::kValidateSpool}) {
    const std::string path = DirPath(paths, sys_paths::kDataDir, name);
    platform::File file;
    int64_t size = 0;
    if (!platform::StampOf(path)) continue;
    if (!file.Open(path, platform::OpenMode::kRead).ok() || !file.SizeAtOpen(&size).ok()) {
      *unread = path;
      continue;
    }
    const ReadAt read = ReaderOf(file, &path);
    const Walk walk = WalkSpool(size, read);
    if (walk.tail == Tail::kUnreadable) *unread = path;
    // Within the whole entries each header is followed by exactly its text.
    std::string header(kHeader, '\0');
    for (int64_t at = 0; at < walk.whole_end;) {
      size_t got = 0;
      if (!read(at, header.data(), header.size(), &got).ok() || got != header.size()) {
        *unread = path;
        break;
      }
      const int32_t length = HeaderAt(header, 0).Int32(mh::kTextLength);
      bool failed = false;
      each(std::string_view(header), [&](std::string* text) {
        text->assign(static_cast<size_t>(std::max<int32_t>(length, 0)), '\0');
        if (text->empty()) return true;
        if (read(at + kHeaderSize, text->data(), text->size(), &got).ok() && got == text->size()) {
          return true;
        }
        failed = true;
        return false;
      });
      if (failed) {
        *unread = path;
        break;
      }
      at += kHeaderSize + std::max<int32_t>(length, 0);
    }
  }
}

}  // namespace

void WholeSpoolTexts(const SysPathsRecord& paths, const std::vector<MessageHeaderRecord>& headers,
                     std::vector<std::string>* texts, std::string* unread) {
  texts->assign(headers.size(), std::string());
  std::map<std::string, size_t, std::less<>> wanted;
  for (size_t i = 0; i < headers.size(); ++i) {
    wanted.emplace(std::string(headers[i].bytes.begin(), headers[i].bytes.end()), i);
  }
  EachWholeSpoolEntry(paths, unread, [&](std::string_view header, const auto& read_text) {
    const auto found = wanted.find(header);
    if (found == wanted.end() || !(*texts)[found->second].empty()) return;
    std::string text;
    if (read_text(&text)) (*texts)[found->second] = std::move(text);
  });
}

std::vector<SpoolEntry> WholeSpoolEntriesStartingWith(const SysPathsRecord& paths,
                                                      std::string_view first_bytes,
                                                      std::string* unread) {
  std::vector<SpoolEntry> found;
  EachWholeSpoolEntry(paths, unread, [&](std::string_view header, const auto& read_text) {
    if (!header.starts_with(first_bytes)) return;
    SpoolEntry entry{HeaderAt(header, 0), {}};
    if (read_text(&entry.text)) found.push_back(std::move(entry));
  });
  return found;
}

namespace {

std::optional<std::string> BytesOf(const ReadAt& read, int64_t at, int64_t n) {
  std::string bytes(static_cast<size_t>(n), '\0');
  size_t got = 0;
  if (n > 0 && (!read(at, bytes.data(), bytes.size(), &got).ok() || got != bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<SpoolEntry> EntryCompletingRecord(std::vector<SpoolEntry> found,
                                                const ReadAt& read_dat, int64_t dat_size,
                                                int64_t torn_at, int64_t also_at,
                                                const ReadAt& read_bin, int64_t bin_size) {
  std::erase_if(found, [&](const SpoolEntry& e) {
    const int64_t offset = int64_t{e.header.Int32(mh::kTextOffset)} - 1;
    const int64_t length = e.header.Int32(mh::kTextLength);
    if (offset < 0 || length < 0 || offset + length > bin_size) return true;
    if (const auto text = BytesOf(read_bin, offset, length); !text || *text != e.text) return true;
    const std::string wanted = Bytes(e.header);
    const auto equal = [&](int64_t at) {
      const auto there = BytesOf(read_dat, at, kHeaderSize);
      return !there || *there == wanted;
    };
    for (int64_t at = 0; at + kHeaderSize <= dat_size; at += kHeaderSize) {
      if (at != torn_at && equal(at)) return true;
    }
    return also_at >= 0 && equal(also_at);
  });
  if (found.size() != 1) return std::nullopt;
  return std::move(found[0]);
}

std::string CompleteTornRecord(const platform::File& spool, const ReadAt& read_dat,
                               int64_t dat_size, int64_t torn_at, const ReadAt& read_bin,
                               int64_t bin_size) {
  const auto torn = BytesOf(read_dat, torn_at, dat_size - torn_at);
  if (!torn || torn->size() >= kHeader || torn->find_first_not_of('\0') == std::string::npos) {
    return "";
  }
  int64_t size = 0;
  if (!spool.IsOpen() || !spool.Size(&size).ok()) return "";
  const ReadAt read = ReaderOf(spool);
  const Walk walk = WalkSpool(size, read);
  std::vector<SpoolEntry> found;
  for (int64_t at = 0; at < walk.whole_end;) {
    const auto header = BytesOf(read, at, kHeaderSize);
    if (!header) return "";
    const int32_t length = HeaderAt(*header, 0).Int32(mh::kTextLength);
    if (header->starts_with(*torn)) {
      const auto text = BytesOf(read, at + kHeaderSize, length);
      if (!text) return "";
      found.push_back({HeaderAt(*header, 0), *text});
    }
    at += kHeaderSize + length;
  }
  const auto entry =
      EntryCompletingRecord(std::move(found), read_dat, dat_size, torn_at, -1, read_bin, bin_size);
  return entry ? Bytes(entry->header).substr(torn->size()) : "";
}

namespace {

class OnTheBoard : public Bases {
 public:
  explicit OnTheBoard(const SysPathsRecord& paths) : paths_(paths) {}

  bool Proven(const MessageHeaderRecord& header, std::string_view text) override {
    const std::string name = Trim(header.Text(mh::kDatabaseName));
    ErrorFlag flag = 0;
    if (name.empty() || FindDatabaseNo(paths_, name, &flag) == 0) return false;
    const MessagePaths files = MessageBasePaths(paths_, name, 0);
    if (!StoresHeader(files.dat, header)) return false;
    platform::File bin;
    const int64_t offset = int64_t{header.Int32(mh::kTextOffset)} - 1;
    if (!bin.Open(files.bin, platform::OpenMode::kRead).ok()) return false;
    const auto stored = ReadExactly(bin, offset, std::ssize(text));
    return stored && *stored == text;
  }

  BaseCopy Restore(std::string_view torn) override {
    if (std::ssize(torn) >= kHeaderSize) {
      return EntryFromBase(paths_, HeaderAt(torn, 0), torn.substr(kHeader));
    }
    return EntryFromHeaderStart(paths_, torn);
  }

 private:
  // Whether the .DAT at `dat` holds `header`, looked for from its end.
  static bool StoresHeader(const std::string& dat_path, const MessageHeaderRecord& header) {
    platform::File dat;
    int64_t size = 0;
    if (!dat.Open(dat_path, platform::OpenMode::kRead).ok() || !dat.Size(&size).ok()) return false;
    const std::string_view wanted(reinterpret_cast<const char*>(header.bytes.data()), kHeader);
    constexpr int64_t kRecords = 64;
    for (int64_t end = size / kHeaderSize * kHeaderSize; end > 0;) {
      const int64_t start = std::max<int64_t>(0, end - kRecords * kHeaderSize);
      const auto bytes = ReadExactly(dat, start, end - start);
      if (!bytes) return false;
      for (int64_t at = end - start - kHeaderSize; at >= 0; at -= kHeaderSize) {
        if (std::string_view(*bytes).substr(static_cast<size_t>(at), kHeader) == wanted) {
          return true;
        }
      }
      end = start;
    }
    return false;
  }

  SysPathsRecord paths_;
};

}  // namespace

std::unique_ptr<Bases> BoardBases(const SysPathsRecord& paths) {
  return std::make_unique<OnTheBoard>(paths);
}

}  // namespace tovak::spool
