// The board tree builder. Records are packed here at the file formats' own offsets
// (tests/board_offsets.h), not from the program's layout tables, so a wrong table shows up as a
// failing test instead of agreeing with itself.
#include "tests/fixture_board.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "common/program_version.h"
#include "tests/board_offsets.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

// One record's bytes, filled with random bytes before the known fields are set.
class RecordBytes {
 public:
  // Each byte takes the low 8 bits of one draw from the shared generator. Every record therefore
  // consumes `size` draws in construction order, so adding, removing or reordering a record shifts
  // the random bytes of every later record for the same seed.
  RecordBytes(size_t size, std::mt19937* random) : bytes_(size, '\0') {
    for (char& c : bytes_) c = static_cast<char>((*random)() & 0xFF);
  }
  // A text field as the board assigns it: cut to the width or padded with spaces.
  void Text(size_t offset, size_t width, std::string_view text) {
    // There is no bounds check, so offset + width must lie within the record. For example, width 5
    // with "8:5" stores "8:5" and then two spaces, while a longer text keeps only its first
    // `width` characters.
    for (size_t i = 0; i < width; ++i) bytes_[offset + i] = i < text.size() ? text[i] : ' ';
  }
  // The value goes through uint16_t first, so -1 is stored as FF FF rather than sign-extended into
  // the upper bytes.
  void Int16(size_t offset, int16_t value) { Int(offset, 2, static_cast<uint16_t>(value)); }
  void Int32(size_t offset, int32_t value) { Int(offset, 4, static_cast<uint32_t>(value)); }
  const std::string& bytes() const { return bytes_; }

 private:
  // Stores the value little-endian, low byte first: 0x01020304 at width 4 is written as 04 03 02
  // 01.
  void Int(size_t offset, size_t width, uint32_t value) {
    for (size_t i = 0; i < width; ++i) bytes_[offset + i] = static_cast<char>(value >> (8 * i));
  }
  std::string bytes_;
};

// Keeps a reference to the plan, so the plan must outlive the builder, as it does inside
// BuildBoard.
class Builder {
 public:
  Builder(const BoardSpec& plan, BuiltBoard* board) : spec_(plan), board_(board) {
    random_.seed(plan.seed);
  }

  // Only a failure to create a directory stops the build. Any later failure is recorded and the
  // remaining files are still written. The fixed order of steps fixes how the seeded random stream
  // is spent.
  void Run(const std::string& root) {
    board_->main_dir = root;
    board_->data_dir = Join(root, spec_.data_subdir);
    board_->tagline_dir = Join(root, spec_.tagline_subdir);
    board_->message_base_dir = Join(root, spec_.message_base_subdir);
    for (const std::string* dir :
         {&board_->data_dir, &board_->tagline_dir, &board_->message_base_dir}) {
      std::error_code ec;
      fs::create_directories(*dir, ec);
      if (ec) return Fail("cannot create " + *dir + ": " + ec.message());
    }
    SysPaths(root);
    MainCfg();
    KqzData();
    Databases();
    Users();
    Counters();
    // Both maps iterate in ascending key order, so NET.1 is written before NET.2.
    for (const auto& [n, text] : spec_.net_files) {
      Write(board_->data_dir, "NET." + std::to_string(n), text);
    }
    for (const auto& [n, text] : spec_.taglines) {
      Write(board_->tagline_dir, "TAGLINE." + std::to_string(n), text);
    }
  }

 private:
  static std::string Join(const std::string& dir, std::string_view name) {
    return (fs::path(dir) / fs::path(name)).string();
  }

  // Keeps the first error only, since later failures are often consequences of it.
  void Fail(const std::string& what) {
    if (board_->error.empty()) board_->error = what;
  }

  void Write(const std::string& dir, const std::string& name, std::string_view bytes) {
    // Omission matches the bare file name in any folder. The record was already built, so the
    // random bytes of the other files stay the same as without the omission.
    if (spec_.omit.count(name) != 0) return;
    if (!WriteFileBytes(Join(dir, name), bytes)) Fail("cannot write " + Join(dir, name));
  }

  // The directory table, with the board's "\" separators.
  void SysPaths(const std::string& root) {
    // An empty root_text uses the real root, and "/" is turned into "\" in either case.
    std::string root_text = spec_.root_text.empty() ? root : spec_.root_text;
    for (char& c : root_text) {
      if (c == '/') c = '\\';
    }
    // Only the MainDir field is replaced; the subfolder entries are still built from root_text.
    const std::string main_dir = spec_.main_dir_text.value_or(root_text);
    const std::pair<size_t, std::string> dirs[] = {
        {offsets::kSysPathsMainDir, main_dir},
        {offsets::kSysPathsDataDir, root_text + "\\" + spec_.data_subdir},
        {offsets::kSysPathsTaglineDir, root_text + "\\" + spec_.tagline_subdir},
        {offsets::kSysPathsMessageBaseDir, root_text + "\\" + spec_.message_base_subdir},
    };
    RecordBytes record(offsets::kSysPathsSize, &random_);
    for (const auto& [offset, text] : dirs) {
      // A text of exactly kDirWidth fits. For example, "\" plus 34 letters plus "\DATA" is 40
      // characters, and one more letter fails. On failure neither SYSPATHS file is written and
      // sys_paths is left as it was.
      if (text.size() > offsets::kDirWidth) {
        return Fail("directory text longer than 40 characters: " + text +
                    " (use a shorter root, e.g. a shorter TMPDIR or TEMP)");
      }
      record.Text(offset, offsets::kDirWidth, text);
    }
    // Any array bytes past kSysPathsSize stay zero, and the copy matches the bytes written to
    // disk.
    board_->sys_paths.bytes.fill(0);
    for (size_t i = 0; i < offsets::kSysPathsSize; ++i) {
      board_->sys_paths.bytes[i] = static_cast<uint8_t>(record.bytes()[i]);
    }
    // The backup gets the same bytes as SYSPATHS.CFG.
    Write(board_->main_dir, "SYSPATHS.CFG", record.bytes());
    Write(board_->main_dir, "SYSPATHS.BAK", record.bytes());
  }

  void MainCfg() {
    RecordBytes record(offsets::kMainCfgSize, &random_);
    record.Text(offsets::kMainCfgTime1, 5, spec_.time1);
    record.Text(offsets::kMainCfgTime2, 5, spec_.time2);
    record.Int16(offsets::kMainCfgPostValue, spec_.post_value);
    Write(board_->main_dir, "MAIN.CFG", record.bytes());
  }

  void KqzData() {
    RecordBytes record(offsets::kVersionTableSize, &random_);
    record.Text(offsets::kVersionTableTovakSlot, 15, spec_.kqz_version);
    Write(board_->main_dir, "KQZDATA.DAT", record.bytes());
  }

  // Record n sits at (n - 1) * kDatabaseSize. An empty list still writes an empty DATABASE.CFG.
  void Databases() {
    std::string file;
    for (const FixtureDatabase& db : spec_.databases) {
      RecordBytes record(offsets::kDatabaseSize, &random_);
      record.Text(offsets::kDatabaseName, 8, db.name);
      record.Int16(offsets::kDatabaseTaglineNumber, db.tagline_number);
      record.Int16(offsets::kDatabasePosterNameMode, db.poster_name_mode);
      record.Int16(offsets::kDatabaseValidateFlag, db.validate_flag);
      file += record.bytes();
    }
    Write(board_->main_dir, "DATABASE.CFG", file);
  }

  void Users() {
    std::string users;
    std::string index;
    const auto add_index = [&](std::string_view handle, int16_t number) {
      RecordBytes entry(offsets::kIndexSize, &random_);
      entry.Text(offsets::kIndexHandle, 40, handle);
      entry.Int16(offsets::kIndexUserNumber, number);
      index += entry.bytes();
    };
    int16_t number = 0;
    for (const FixtureUser& user : spec_.users) {
      RecordBytes record(offsets::kUserSize, &random_);
      record.Text(offsets::kUserHandle, 40, user.handle);
      record.Text(offsets::kUserRealName, 40, user.real_name);
      record.Int32(offsets::kUserPostCount, user.post_count);
      record.Int32(offsets::kUserPostValueTotal, user.post_value_total);
      users += record.bytes();
      // Index numbers are 1-based, following the order of the users.
      add_index(user.handle, ++number);
    }
    // Extra entries come after every user's entry, with numbers taken as given, which may repeat a
    // number or name no user.
    for (const FixtureIndexEntry& entry : spec_.extra_index_entries) {
      add_index(entry.handle, entry.user_number);
    }
    Write(board_->data_dir, "USERFILE.DAT", users);
    Write(board_->data_dir, "USERFILE.IDX", index);
  }

  void Counters() {
    // All 4 bytes are overwritten, but the 4 draws are still spent from the random stream.
    RecordBytes sequence(4, &random_);
    sequence.Int32(0, spec_.sequence_number);
    Write(board_->data_dir, "DBSEQ.DAT", sequence.bytes());
    RecordBytes stats(offsets::kStatsSize, &random_);
    stats.Int32(offsets::kStatsPostCounterA, spec_.post_counter_a);
    stats.Int32(offsets::kStatsPostCounterB, spec_.post_counter_b);
    Write(board_->data_dir, "STATKORB.DAT", stats.bytes());
  }

  const BoardSpec& spec_;
  BuiltBoard* board_;
  std::mt19937 random_;  // fully specified by the standard: the same bytes on every platform
};

std::string Under(const std::string& dir, std::string_view name) {
  return (fs::path(dir) / fs::path(name)).string();
}

}  // namespace

std::string BuiltBoard::MainFile(std::string_view name) const { return Under(main_dir, name); }
std::string BuiltBoard::DataFile(std::string_view name) const { return Under(data_dir, name); }
std::string BuiltBoard::TaglineFile(std::string_view name) const {
  return Under(tagline_dir, name);
}
std::string BuiltBoard::MessageBaseFile(std::string_view name) const {
  return Under(message_base_dir, name);
}

// On failure the returned board holds whatever was laid before it, along with the first error.
BuiltBoard BuildBoard(const std::string& root, const BoardSpec& plan) {
  BuiltBoard board;
  Builder(plan, &board).Run(root);
  return board;
}

// A missing or unreadable file leaves the stream failed, so both iterators compare equal and the
// result is empty.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

bool PutFileBytes(const std::string& path, std::string_view bytes, std::ios::openmode mode) {
  // Closing before the check flushes the stream, so a failed open, write or flush all return
  // false.
  std::ofstream out(path, std::ios::binary | mode);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  return PutFileBytes(path, bytes, std::ios::trunc);
}

bool AppendFileBytes(const std::string& path, std::string_view bytes) {
  return PutFileBytes(path, bytes, std::ios::app);
}

int32_t Int32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  // Reads the bytes from the highest down: bytes 04 03 02 01 give 0x01020304. at() throws
  // std::out_of_range when the string holds fewer than offset + 4 bytes.
  for (size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(bytes.at(offset + i));
  return static_cast<int32_t>(v);
}

// Works on its own copy of the bytes and is the inverse of Int32At at the same offset.
std::string WithInt32At(std::string bytes, size_t offset, int32_t value) {
  for (size_t i = 0; i < 4; ++i) {
    bytes.at(offset + i) = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  }
  return bytes;
}

std::vector<std::string> ErrorLogEntries(const std::string& path) {
  const std::string text = ReadFileBytes(path);
  // The cut ends right after the two spaces that follow the version, so whatever comes before it
  // on the line is dropped.
  const std::string version_piece = std::string(" v") + kProgramVersion + "  ";
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // A last line without CR LF is kept too. A trailing CR LF adds no empty entry, because start
    // then reaches the size of the text.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const size_t cut = line.find(version_piece);
    if (cut != std::string::npos) line.erase(0, cut + version_piece.size());
    entries.push_back(line);
    start = end + 2;
  }
  return entries;
}

// Errors are ignored. If `path` cannot be entered, the current directory stays as it was, and the
// destructor still tries to return to saved_.
ScopedCurrentDir::ScopedCurrentDir(const std::string& path) {
  std::error_code ec;
  saved_ = fs::current_path(ec).string();
  fs::current_path(path, ec);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ec;
  fs::current_path(saved_, ec);
}

}  // namespace tovak
